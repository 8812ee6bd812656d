#include "store/unit_journal.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "support/faulty_file_system.h"
#include "support/headless.h"

namespace kesmor::testing {
namespace {

using Kind = JournalRecord::Kind;

TEST(UnitJournalTest, RecordsOfAnyNamesReadBackAsWritten) {
  TempBoard board;
  const std::vector<JournalRecord> records = {
      {Kind::kNew, "TEMP.BBS", ""},
      {Kind::kKept, "bullet 3.bbs", ".bullet 3.bbs.kesmor-kept-1"},
      {Kind::kKept, "line\nend \x8e\xff", ".x"},
      {Kind::kSetAside, "TFILE", ".TFILE.kesmor-kept-2"},
      {Kind::kCommitted, "", ""},
  };
  {
    UnitJournal journal(PosixFiles(), board.board_path());
    for (const JournalRecord& record : records) ASSERT_EQ(journal.Append(record), 0);
    EXPECT_EQ(journal.path().filename(), ".KESMOR.kesmor-journal-1");
    // Left for the next start, as after a kill.
    journal.Abandon();
  }
  EXPECT_EQ(ParseJournal(board.ReadFile(".KESMOR.kesmor-journal-1")), records);
}

TEST(UnitJournalTest, OutOfShapeJournalsAreRefused) {
  for (const std::string bytes :
       {"KESMOR UNIT 2\n", "KESMOR UNIT 1\nkept 41\n", "KESMOR UNIT 1\nnew 4\n",
        "KESMOR UNIT 1\nnew 2F41\n", "KESMOR UNIT 1\ngone 41\n", "hello"}) {
    EXPECT_EQ(ParseJournal(bytes), std::nullopt) << bytes;
  }
}

TEST(UnitJournalTest, AfterAFailedAppendNothingMoreIsAdded) {
  TempBoard board;
  FaultyFileSystem twin;
  twin.FailCall(2, ENOSPC);  // the first write, after the journal is made
  UnitJournal journal(twin, board.board_path());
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
