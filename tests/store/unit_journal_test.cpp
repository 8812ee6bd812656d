#include "store/unit_journal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "store/board_directory.h"
#include "support/faulty_file_system.h"
#include "support/headless.h"

namespace kesmor::testing {
namespace {

using Kind = JournalRecord::Kind;

constexpr std::uint64_t kNonce = 0x0123456789ABCDEF;
// A journal of that number, written out: a new TEMP.BBS, BULLET3.BBS kept, the commit. Each
// checksum is FNV-1a 64 over the number's 8 bytes (lowest first) and the record's text.
constexpr char kGolden[] =
    "KESMOR UNIT 2 0123456789ABCDEF\n"
    "new 54454D502E424253 E1A4A92242744565\n"
    "kept 42554C4C4554332E424253 2E42554C4C4554332E4242532E6B65736D6F722D6B6570742D31 0 100644 "
    "473B51ED350A693D\n"
    "committed 3A0EFC907E1836C9\n";

const std::vector<JournalRecord> kGoldenRecords = {
    {Kind::kNew, "TEMP.BBS", ""},
    {Kind::kKept, "BULLET3.BBS", ".BULLET3.BBS.kesmor-kept-1", 0, 0100644},
    {Kind::kCommitted, "", ""},
};

TEST(UnitJournalTest, TheFormatIsAHeaderWithItsNumberAndRecordsWithTheirChecksums) {
  std::string written = JournalHeader(kNonce);
  for (const JournalRecord& record : kGoldenRecords) written += JournalLine(record, kNonce);
  EXPECT_EQ(written, kGolden);
  EXPECT_EQ(ParseJournal(kGolden), kGoldenRecords);
}

TEST(UnitJournalTest, RecordsOfAnyNamesReadBackAsWritten) {
  TempBoard board;
  const std::vector<JournalRecord> records = {
      {Kind::kNew, "TEMP.BBS", ""},
      {Kind::kKept, "bullet 3.bbs", ".bullet 3.bbs.kesmor-kept-1", 1000, 0100664},
      {Kind::kKept, "line\nend \x8e\xff", ".x", 0, 0120777},
      {Kind::kKeptToReturn, "TFILE", ".TFILE.kesmor-kept-2", 65534, 0100600},
      {Kind::kCommitted, "", ""},
  };
  const BoardDirectory directory(board.board_path());
  {
    UnitJournal journal(directory);
    for (const JournalRecord& record : records) ASSERT_EQ(journal.Append(record), 0);
    EXPECT_EQ(journal.path().filename(), ".KESMOR.kesmor-journal-1");
    // Left for the next start, as after a kill.
    journal.Abandon();
  }
  const std::string bytes = board.ReadFile(".KESMOR.kesmor-journal-1");
  EXPECT_EQ(ParseJournal(bytes), records);
  // Each unit draws a number of its own.
  UnitJournal other(directory);
  ASSERT_EQ(other.Append(records[0]), 0);
  EXPECT_NE(board.ReadFile(".KESMOR.kesmor-journal-2").substr(0, 31), bytes.substr(0, 31));
  EXPECT_EQ(other.Remove(), 0);
}

// A marker entry carries the bytes its unit's originals took and the bound then; an entry
// without them is written as before. A marker that keeps bytes or is not over its bound is none.
TEST(UnitJournalTest, AMarkerEntryReadsBackWithWhatItDidNotKeep) {
  JournalRecord marker{Kind::kEntry, "", ""};
  marker.number = 7;
  marker.time = 1800000000;
  marker.slots = 4;
  marker.text = "delete 3";
  JournalRecord plain = marker;
  plain.bytes = 640;
  marker.size = 300000000;
  marker.bound = 67108864;
  const std::string line = JournalLine(marker, kNonce);
  EXPECT_TRUE(
      line.starts_with("entry 7 1800000000 0 0 0 4 64656C6574652033 unkept 300000000 "
                       "67108864 "))
      << line;
  EXPECT_TRUE(
      JournalLine(plain, kNonce).starts_with("entry 7 1800000000 0 640 0 4 64656C6574652033 "));
  const std::string header = JournalHeader(kNonce);
  EXPECT_EQ(ParseJournal(header + line), std::vector<JournalRecord>{marker});
  EXPECT_EQ(ParseJournal(header + JournalLine(plain, kNonce)), std::vector<JournalRecord>{plain});
  JournalRecord keeps = marker;
  keeps.bytes = 640;
  JournalRecord under = marker;
  under.size = under.bound;
  const std::string committed = JournalLine({Kind::kCommitted, "", ""}, kNonce);
  EXPECT_EQ(ParseJournal(header + JournalLine(keeps, kNonce) + committed), std::nullopt);
  EXPECT_EQ(ParseJournal(header + JournalLine(under, kNonce) + committed), std::nullopt);
}

// What the next start reads after a stop in the middle of an append, or in another's journal.
TEST(UnitJournalTest, OnlyATornLastLineIsLeftOutAndAnythingElseOutOfShapeIsRefused) {
  const std::string header = JournalHeader(kNonce);
  const std::string temp = JournalLine({Kind::kNew, "TEMP.BBS", ""}, kNonce);
  const std::string tfile = JournalLine({Kind::kNew, "TFILE", ""}, kNonce);
  std::string bad_sum = tfile;
  bad_sum[bad_sum.size() - 2] = bad_sum[bad_sum.size() - 2] == '0' ? '1' : '0';
  const std::string foreign = JournalLine({Kind::kNew, "TFILE", ""}, kNonce + 1);
  struct Case {
    std::string bytes;
    std::optional<std::vector<JournalRecord>> records;
  };
  const std::vector<JournalRecord> just_temp = {{Kind::kNew, "TEMP.BBS", ""}};
  const std::vector<Case> cases = {
      {"", std::vector<JournalRecord>{}},
      {header.substr(0, 20), std::vector<JournalRecord>{}},
      {header, std::vector<JournalRecord>{}},
      {header + temp + tfile.substr(0, 10), just_temp},
      {header + temp + bad_sum, just_temp},
      {header + temp + foreign, just_temp},
      // A bad checksum before the last line was no torn append.
      {header + bad_sum + temp, std::nullopt},
      {header + foreign + temp, std::nullopt},
      {header + foreign + foreign, std::nullopt},
      // Journals of the format before checksums, as planted by hand.
      {"KESMOR UNIT 1\nnew 42554C4C4554312E424253\n", std::nullopt},
      {"KESMOR UNIT 2 0123456789ABCDEX\n" + temp, std::nullopt},
      {"KESMOR UNIT 2 0123456789ABCDEF0\n" + temp, std::nullopt},
      {"hello", std::nullopt},
      // Well summed but out of shape: a name with a slash, or "..".
      {header + JournalLine({Kind::kNew, "../x", ""}, kNonce) + temp, std::nullopt},
      {header + JournalLine({Kind::kNew, "..", ""}, kNonce) + temp, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseJournal(c.bytes), c.records) << c.bytes;
}

TEST(UnitJournalTest, AJournalIsReadInABoundedBufferAndALargerOneIsRefusedUnread) {
  TempBoard board;
  const std::filesystem::path path = board.board_path() / ".KESMOR.kesmor-journal-1";
  board.WriteFile(".KESMOR.kesmor-journal-1", kGolden);
  FaultyFileSystem twin;
  FileStatus status;
  std::string bytes;
  ASSERT_EQ(ReadJournal(twin, AT_FDCWD, path, &status, &bytes), 0);
  EXPECT_EQ(bytes, kGolden);
  EXPECT_EQ(status.owner, ::geteuid());

  // A sparse 4 GB file costs no memory and no read.
  ASSERT_EQ(::truncate(path.c_str(), 4LL << 30), 0);
  FaultyFileSystem again;
  EXPECT_EQ(ReadJournal(again, AT_FDCWD, path, &status, &bytes), EFBIG);
  EXPECT_EQ(std::count(again.log().begin(), again.log().end(), "read"), 0);
  EXPECT_TRUE(bytes.empty());
  ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(kMaxJournalSize)), 0);
  EXPECT_EQ(ReadJournal(again, AT_FDCWD, path, &status, &bytes), 0);
  EXPECT_EQ(bytes.size(), kMaxJournalSize);
}

TEST(UnitJournalTest, AfterAFailedAppendNothingMoreIsAdded) {
  TempBoard board;
  FaultyFileSystem twin;
  twin.FailCall(2, ENOSPC);  // the first write, after the journal is made
  const BoardDirectory directory(board.board_path(), twin);
  UnitJournal journal(directory);
  EXPECT_EQ(journal.Append({Kind::kNew, "TEMP.BBS", ""}), ENOSPC);
  EXPECT_EQ(journal.Append({Kind::kNew, "TFILE", ""}), EIO);
  EXPECT_EQ(twin.calls(), 2);
  // What is on disk still reads as a journal that changed nothing.
  EXPECT_EQ(ParseJournal(board.ReadFile(".KESMOR.kesmor-journal-1")), std::vector<JournalRecord>{});
  EXPECT_EQ(journal.Remove(), 0);
  EXPECT_FALSE(board.FileExists(".KESMOR.kesmor-journal-1"));
}

}  // namespace
}  // namespace kesmor::testing
