/*
 * Checks the undo history from its file names up to the repair of a stopped unit of work. The
 * first tests parse names, word sizes and work out from chains of undos which entries still stand.
 * The recovery tests then lay out a board as a stop would leave it, with the live file, the
 * original set aside under a hidden name, the journal and the history directory, and let
 * RecoverBoard finish the unit or roll it back. Whether the journal holds a kCommitted record
 * decides the direction. The outcome is read from the names and bytes left in both directories.
 */
#include "store/board_history.h"
#include "base/program_end.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "store/board_directory.h"
#include "store/board_recovery.h"
#include "store/unit_journal.h"
#include "support/headless.h"

namespace kesmor::testing {
namespace {

using Kind = JournalRecord::Kind;

// A case without a name is a file name that the parser must refuse.
struct NameCase {
  const char* file;
  std::optional<HistoryName> name;
};

// GoogleTest finds this by the argument's type and prints the file name for a failing case,
// instead of the bytes of the struct.
void PrintTo(const NameCase& c, std::ostream* out) { *out << '"' << c.file << '"'; }

// An entry's file name carries its number and its size in bytes, as in entry-42-65536, and names
// no board file, so that field stays empty.
HistoryName Entry(std::uint64_t number, std::uint64_t bytes, const char* file) {
  return {HistoryName::Kind::kEntry, number, bytes, "", file};
}

// An original's file name carries the number of its entry and the board file's name, as in
// 3-BULLET1.BBS; it tells no size, so bytes stays 0.
HistoryName Original(std::uint64_t number, const char* name, const char* file) {
  return {HistoryName::Kind::kOriginal, number, 0, name, file};
}

class HistoryNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(HistoryNameTest, TakesOnlyTheNamesTheProgramGives) {
  const std::optional<HistoryName> parsed = ParseHistoryName(GetParam().file);
  ASSERT_EQ(parsed.has_value(), GetParam().name.has_value());
  // The assertion above has shown that both sides agree, so for a refused name there is nothing
  // more to compare, and past this point both can be dereferenced.
  if (!parsed) return;
  const HistoryName& expected = *GetParam().name;
  EXPECT_EQ(parsed->kind, expected.kind);
  EXPECT_EQ(parsed->number, expected.number);
  EXPECT_EQ(parsed->bytes, expected.bytes);
  EXPECT_EQ(parsed->name, expected.name);
  EXPECT_EQ(parsed->file, expected.file);
}

// Many refused names are one step from an accepted one: number 0, a leading zero, a part missing
// or left over, BULLET21 after the accepted bullet20. Case is free in the board file's name but
// not in the word entry. The limit on a number is 19 digits and not what 64 bits hold:
// 10000000000000000000 would fit in 64 bits, yet has 20 digits and is refused.
INSTANTIATE_TEST_SUITE_P(
    Names, HistoryNameTest,
    ::testing::Values(
        NameCase{"entry-1-0", Entry(1, 0, "entry-1-0")},
        NameCase{"entry-42-65536", Entry(42, 65536, "entry-42-65536")},
        NameCase{"3-BULLET1.BBS", Original(3, "BULLET1.BBS", "3-BULLET1.BBS")},
        NameCase{"10-KESMOR.DAT", Original(10, "KESMOR.DAT", "10-KESMOR.DAT")},
        NameCase{"2-bullet20.clr", Original(2, "bullet20.clr", "2-bullet20.clr")},
        NameCase{"7-TFILE", Original(7, "TFILE", "7-TFILE")}, NameCase{"entry-0-5", std::nullopt},
        NameCase{"entry-01-5", std::nullopt}, NameCase{"entry-1-05", std::nullopt},
        NameCase{"entry-1", std::nullopt}, NameCase{"entry-1-", std::nullopt},
        NameCase{"entry--1", std::nullopt}, NameCase{"entry-1-2-3", std::nullopt},
        NameCase{"entry-1-0.tmp", std::nullopt},
        // Every number of 19 digits fits, and one past the highest entry of 18 digits reads back.
        NameCase{"entry-1234567890123456789-0",
                 Entry(1234567890123456789ULL, 0, "entry-1234567890123456789-0")},
        NameCase{"1000000000000000000-TFILE",
                 Original(1000000000000000000ULL, "TFILE", "1000000000000000000-TFILE")},
        NameCase{"entry-9999999999999999999-1152921504606846976",
                 Entry(9999999999999999999ULL, 1152921504606846976ULL,
                       "entry-9999999999999999999-1152921504606846976")},
        NameCase{"entry-10000000000000000000-0", std::nullopt},
        NameCase{"entry-18446744073709551616-0", std::nullopt}, NameCase{"Entry-1-0", std::nullopt},
        NameCase{"0-BULLET1.BBS", std::nullopt}, NameCase{"03-BULLET1.BBS", std::nullopt},
        NameCase{"3-NOTES.TXT", std::nullopt}, NameCase{"3-KESMOR.CFG", std::nullopt},
        NameCase{"3-BULLET21.BBS", std::nullopt}, NameCase{"3-", std::nullopt},
        NameCase{"3-BULLET1.BBS/x", std::nullopt}, NameCase{"x-BULLET1.BBS", std::nullopt},
        NameCase{"BULLET1.BBS", std::nullopt}, NameCase{"", std::nullopt}));

// The tenth is cut and not rounded: 2146 bytes are 2.09 KiB and read 2.0, and one byte under 1 GiB
// reads 1023.9 MiB instead of 1024. An exact multiple has no decimal, so "1 KiB" is exact while
// "2.0 KiB" is not.
TEST(HistorySizeTextTest, TellsSizesInBinaryUnitsCutToATenth) {
  const std::vector<std::pair<std::uint64_t, std::string>> cases = {
      {0, "0 bytes"},
      {1, "1 byte"},
      {1023, "1023 bytes"},
      {1024, "1 KiB"},
      {1536, "1.5 KiB"},
      {2146, "2.0 KiB"},
      {300000000, "286.1 MiB"},
      {std::uint64_t{64} << 20, "64 MiB"},
      {(std::uint64_t{1} << 30) - 1, "1023.9 MiB"},
      {std::uint64_t{3} << 40, "3 TiB"},
      {~std::uint64_t{0}, "15.9 EiB"},
  };
  for (const auto& [bytes, text] : cases) EXPECT_EQ(SizeText(bytes), text) << bytes;
  EXPECT_EQ(UnkeptText(300000000, std::uint64_t{64} << 20),
            "cannot be undone: its 286.1 MiB are over the history's 64 MiB");
  // Just over the bound, where both would read the same, the bytes are told whole.
  EXPECT_EQ(UnkeptText((std::uint64_t{64} << 20) + 1, std::uint64_t{64} << 20),
            "cannot be undone: its 67108865 bytes are over the history's 64 MiB");
}

// A history of entries 1 to `undoes.size()`, entry n undoing undoes[n-1] (0: a command).
HistoryView Chain(const std::vector<std::uint64_t>& undoes) {
  HistoryView view;
  // Numbers start at 1 because 0 in `undoes` means that the entry undoes nothing.
  for (std::size_t i = 0; i < undoes.size(); ++i) {
    HistoryEntry entry;
    // An entry holds its number twice, from its file name and from its record, and the two have to
    // agree.
    entry.name.number = i + 1;
    entry.entry.number = i + 1;
    entry.entry.undoes = undoes[i];
    view.entries.push_back(entry);
  }
  return view;
}

TEST(HistoryViewTest, EachUndoTurnsTheSenseOfTheChainAndOnlyAStandingUndoCounts) {
  // A command (1), its undo (2), the undo of that undo (3: the command again) and an undo of
  // that (4).
  const std::vector<std::uint64_t> undoes{0, 1, 2, 3};
  {
    // Takes only the first two links, {0, 1}: the command and its undo.
    const HistoryView view = Chain({undoes.begin(), undoes.begin() + 2});
    // UndoneBy gives the number of the undo that stands against an entry, or 0 when there is none.
    EXPECT_EQ(view.UndoneBy(1), 2u);
    EXPECT_EQ(view.UndoneBy(2), 0u);
    EXPECT_FALSE(view.TakesBack(1));
    EXPECT_TRUE(view.TakesBack(2));
  }
  {
    // The undo of the undo: entry 2 no longer stands, so entry 1 stands again.
    const HistoryView view = Chain({undoes.begin(), undoes.begin() + 3});
    EXPECT_EQ(view.UndoneBy(1), 0u);
    EXPECT_EQ(view.UndoneBy(2), 3u);
    EXPECT_EQ(view.UndoneBy(3), 0u);
    EXPECT_FALSE(view.TakesBack(3));
  }
  {
    // Read from the end: 4 stands, so 3 is undone, so 2 stands again, so 1 is undone. TakesBack
    // depends only on the distance to the command: 2 and 4 are an odd number of steps away and
    // take it back, while 3 is two steps away and does not.
    const HistoryView view = Chain(undoes);
    EXPECT_EQ(view.UndoneBy(1), 2u);
    EXPECT_EQ(view.UndoneBy(2), 0u);
    EXPECT_EQ(view.UndoneBy(3), 4u);
    EXPECT_EQ(view.UndoneBy(4), 0u);
    EXPECT_FALSE(view.TakesBack(1));
    EXPECT_TRUE(view.TakesBack(2));
    EXPECT_FALSE(view.TakesBack(3));
    EXPECT_TRUE(view.TakesBack(4));
  }
}

TEST(HistoryViewTest, AChainWhoseStartIsGoneEndsAsAUnitThatDidSomething) {
  HistoryView view = Chain({0, 1, 2});
  view.entries.erase(view.entries.begin());  // entry 1 dropped from the history
  // Entry 2 points at an entry that is gone, which counts as a command, so 2 takes back and 3 does
  // not. After the erase entry 2 lies at index 0, so entries have to be found by number and not by
  // position.
  EXPECT_TRUE(view.TakesBack(2));
  EXPECT_FALSE(view.TakesBack(3));
  EXPECT_EQ(view.UndoneBy(2), 3u);
}

// What a stop leaves of the history, and what the next start makes of it.
constexpr std::uint64_t kNonce = 0x0DDBA11C0FFEE;
constexpr char kJournal[] = ".KESMOR.kesmor-journal-1";
// Kept3 writes this name into the journal, so the file on the board must have exactly the same
// one.
constexpr char kKept[] = ".BULLET3.BBS.kesmor-kept-1";

// The header and the lines are made with one nonce, and the lines keep the order given. A list
// without kCommitted makes the journal of a unit that stopped before its commit.
std::string JournalOf(const std::vector<JournalRecord>& records) {
  std::string bytes = JournalHeader(kNonce);
  for (const JournalRecord& record : records) bytes += JournalLine(record, kNonce);
  return bytes;
}

class HistoryRecoveryTest : public ::testing::Test {
 protected:
  std::filesystem::path History() const { return board_.board_path() / kHistoryDirectoryName; }

  // A failed ASSERT returns from this helper only; the test that called it goes on.
  void MakeHistory() const { ASSERT_EQ(::mkdir(History().c_str(), 0700), 0); }

  // The mode is set with chmod, which the umask does not cut, so the file has exactly 0600.
  void WriteHistoryFile(const std::string& name, const std::string& bytes) const {
    board_.WriteFile(std::string(kHistoryDirectoryName) + "/" + name, bytes);
    ::chmod((History() / name).c_str(), 0600);
  }

  std::vector<std::string> HistoryFiles() const {
    std::vector<std::string> names;
    for (const auto& item : std::filesystem::directory_iterator(History())) {
      names.push_back(item.path().filename().string());
    }
    // A directory iterator promises no order, so the names are sorted before a test compares them
    // with a list.
    std::sort(names.begin(), names.end());
    return names;
  }

  // 0100644 is a whole st_mode in octal: a regular file with permissions 0644.
  JournalRecord Kept3() const { return {Kind::kKept, "BULLET3.BBS", kKept, ::geteuid(), 0100644}; }

  // What the unit left under BULLET3.BBS: the file there now.
  JournalRecord Left3() const {
    // Reads the inode, size and time of the file as it is now, so a test has to write BULLET3.BBS
    // before it calls this and leave the file alone afterwards.
    struct stat info;
    EXPECT_EQ(::stat((board_.board_path() / "BULLET3.BBS").c_str(), &info), 0);
    JournalRecord left{Kind::kLeft, "BULLET3.BBS", ""};
    left.inode = info.st_ino;
    left.size = static_cast<std::uint64_t>(info.st_size);
    // The seconds are widened to 64 bits before the multiplication; a present-day time gives about
    // 1.7e18 ns, well within the range.
    left.modified_ns = std::int64_t{info.st_mtim.tv_sec} * 1000000000 + info.st_mtim.tv_nsec;
    return left;
  }

  // The defaults describe a command that revised bulletin 3. An `undoes` other than 0 makes the
  // entry an undo of that number and changes its text to match.
  static JournalRecord EntryRecord(std::uint64_t number, std::uint64_t bytes,
                                   std::uint64_t undoes = 0) {
    JournalRecord entry{Kind::kEntry, "", ""};
    entry.number = number;
    entry.bytes = bytes;
    entry.undoes = undoes;
    entry.time = 1700000000;
    entry.owner = ::geteuid();
    // Bit 2 is for slot 3, as slots count from 1 and bits from 0.
    entry.slots = 1U << 2;
    entry.text = undoes == 0 ? "revise 3" : "undo";
    return entry;
  }

  TempBoard board_;
};

TEST_F(HistoryRecoveryTest, ACommittedUnitStoppedBeforeItsEntryMovedIsFinishedIntoTheHistory) {
  board_.WriteFile("BULLET3.BBS", "new");
  board_.WriteFile(kKept, "old");
  MakeHistory();
  // The journal runs through to kCommitted, so recovery goes forward: the new BULLET3.BBS stays
  // and the set-aside "old" becomes the history's 1-BULLET3.BBS. The 3 is the length of "old" and
  // returns in the name entry-1-3.
  board_.WriteFile(kJournal, JournalOf({Kept3(), EntryRecord(1, 3), Left3(),
                                        JournalRecord{Kind::kCommitted, "", ""}}));
  ::chmod((board_.board_path() / kJournal).c_str(), 0600);

  const BoardDirectory board(board_.board_path());
  const Recovered recovered = RecoverBoard(board);
  EXPECT_EQ(recovered.finished, 1);
  // The history directory is on the board too but is not in this list, so the check shows that the
  // journal and the set-aside file are gone.
  EXPECT_EQ(board_.FileNames(), std::vector<std::string>{"BULLET3.BBS"});
  EXPECT_EQ(board_.ReadFile("BULLET3.BBS"), "new");
  EXPECT_EQ(HistoryFiles(), (std::vector<std::string>{"1-BULLET3.BBS", "entry-1-3"}));
  EXPECT_EQ(board_.ReadFile(std::string(kHistoryDirectoryName) + "/1-BULLET3.BBS"), "old");

  // The entry is one the history trusts, and it keeps the original.
  int fd = -1;
  ASSERT_EQ(OpenHistory(board.files(), board.handle(), board.operators(), false, &fd), 0);
  const OpenFile history(board.files(), fd);
  HistoryView view;
  ASSERT_EQ(ReadHistory(board.files(), fd, board.operators(), &view), 0);
  EXPECT_TRUE(view.refused.empty());
  // An ASSERT, because the lines below index the vector and would read past its end if it were
  // empty.
  ASSERT_EQ(view.entries.size(), 1u);
  EXPECT_EQ(view.entries[0].entry.text, "revise 3");
  ASSERT_EQ(view.entries[0].kept.size(), 1u);
  EXPECT_EQ(view.entries[0].kept[0].name, "BULLET3.BBS");
}

TEST_F(HistoryRecoveryTest, ACommittedUnitWithNoHistoryDirectoryMakesOne) {
  board_.WriteFile("BULLET3.BBS", "new");
  board_.WriteFile(kKept, "old");
  // The entry is number 4 although the history is empty: the number comes from the record and not
  // from what the directory holds.
  board_.WriteFile(kJournal, JournalOf({Kept3(), EntryRecord(4, 3), Left3(),
                                        JournalRecord{Kind::kCommitted, "", ""}}));
  ::chmod((board_.board_path() / kJournal).c_str(), 0600);
  RecoverBoard(BoardDirectory(board_.board_path()));
  EXPECT_EQ(board_.FileNames(), std::vector<std::string>{"BULLET3.BBS"});
  struct stat info;
  ASSERT_EQ(::lstat(History().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0700u);
  EXPECT_EQ(HistoryFiles(), (std::vector<std::string>{"4-BULLET3.BBS", "entry-4-3"}));
}

TEST_F(HistoryRecoveryTest, AnUndoStoppedBeforeItsCommitReturnsItsOriginalToTheHistory) {
  // Entry 1 kept BULLET3.BBS's "old"; the undo had set "new" aside and moved "old" back.
  MakeHistory();
  board_.WriteFile("BULLET3.BBS", "old");
  board_.WriteFile(kKept, "new");
  // Tells recovery where the file now under BULLET3.BBS came from: number 1 and the name give
  // 1-BULLET3.BBS, the place it has to go back to.
  JournalRecord restored{Kind::kRestored, "BULLET3.BBS", ""};
  restored.number = 1;
  restored.owner = ::geteuid();
  restored.mode = S_IFREG | 0644;
  // There is no kCommitted here, so the unit is rolled back. "old" has to leave BULLET3.BBS before
  // "new" returns to that name, or the only copy of the original would be overwritten.
  board_.WriteFile(kJournal, JournalOf({Kept3(), restored}));
  ::chmod((board_.board_path() / kJournal).c_str(), 0600);
  WriteHistoryFile("entry-1-3", "a manifest");

  const Recovered recovered = RecoverBoard(BoardDirectory(board_.board_path()));
  EXPECT_EQ(recovered.rolled_back, 1);
  EXPECT_EQ(board_.FileNames(), std::vector<std::string>{"BULLET3.BBS"});
  EXPECT_EQ(board_.ReadFile("BULLET3.BBS"), "new");
  EXPECT_EQ(HistoryFiles(), (std::vector<std::string>{"1-BULLET3.BBS", "entry-1-3"}));
  EXPECT_EQ(board_.ReadFile(std::string(kHistoryDirectoryName) + "/1-BULLET3.BBS"), "old");
}

TEST_F(HistoryRecoveryTest, AnotherUsersFileInAStoppedUndosPlaceIsNeverTakenIntoTheHistory) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a file to another user";
  // The undo had moved entry 1's "old" back; a neighbour put a file of theirs in its place.
  MakeHistory();
  board_.WriteFile("BULLET3.BBS", "the neighbour's");
  // The file now belongs to user 65534 while the record below names this user as owner, and that
  // difference is what recovery has to notice.
  ASSERT_EQ(::chown((board_.board_path() / "BULLET3.BBS").c_str(), 65534, 65534), 0);
  board_.WriteFile(kKept, "new");
  JournalRecord restored{Kind::kRestored, "BULLET3.BBS", ""};
  restored.number = 1;
  restored.owner = ::geteuid();
  restored.mode = S_IFREG | 0644;
  board_.WriteFile(kJournal, JournalOf({Kept3(), restored}));
  ::chmod((board_.board_path() / kJournal).c_str(), 0600);
  WriteHistoryFile("entry-1-3", "a manifest");

  try {
    RecoverBoard(BoardDirectory(board_.board_path()));
    ADD_FAILURE() << "the neighbour's file was taken for the original";
  } catch (const ProgramEnd& end) {
    // The refusal comes as a thrown ProgramEnd, whose report must name the owner as the reason.
    EXPECT_NE(end.report.find("It belongs to user"), std::string::npos) << end.report;
  }
  EXPECT_EQ(board_.ReadFile("BULLET3.BBS"), "the neighbour's");
  EXPECT_EQ(HistoryFiles(), (std::vector<std::string>{"entry-1-3"}));
  // The journal stays, so the next start meets the same unfinished unit again.
  EXPECT_TRUE(board_.FileExists(kJournal));
}

TEST_F(HistoryRecoveryTest, OriginalsNoEntryNamesAreRemovedFromAHistoryTrustedInWhole) {
  MakeHistory();
  JournalRecord left{Kind::kLeft, "BULLET3.BBS", ""};
  // No BULLET3.BBS is written on this board, so the record says that the unit left no file there,
  // and Left3, which needs one, is not used.
  left.absent = true;
  // An entry in the history has the same form as a committed journal, so JournalOf can build it.
  WriteHistoryFile("entry-2-3", JournalOf({Kept3(), EntryRecord(2, 3), left,
                                           JournalRecord{Kind::kCommitted, "", ""}}));
  WriteHistoryFile("2-BULLET3.BBS", "kept by 2");
  WriteHistoryFile("3-NOTES.TXT", "not the program's");
  // An entry the program does not trust: the history is left as it is.
  WriteHistoryFile("entry-5-0", "planted");
  WriteHistoryFile("1-BULLET3.BBS", "of a dropped entry");
  WriteHistoryFile("1-KESMOR.DAT", "of a dropped entry");
  const std::vector<std::string> before = HistoryFiles();
  // One entry that is not trusted stops the clearing altogether, even for the two originals of
  // entry 1, which no entry names.
  EXPECT_EQ(RecoverBoard(BoardDirectory(board_.board_path())).removed, 0);
  EXPECT_EQ(HistoryFiles(), before);

  ASSERT_TRUE(std::filesystem::remove(History() / "entry-5-0"));
  // With the planted entry gone the two originals of entry 1 go. 2-BULLET3.BBS stays because entry
  // 2 names it, and 3-NOTES.TXT because it is not a name the program gives.
  EXPECT_EQ(RecoverBoard(BoardDirectory(board_.board_path())).removed, 2);
  EXPECT_EQ(HistoryFiles(),
            (std::vector<std::string>{"2-BULLET3.BBS", "3-NOTES.TXT", "entry-2-3"}));
}

}  // namespace
}  // namespace kesmor::testing
