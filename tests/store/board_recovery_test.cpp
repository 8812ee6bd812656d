#include "store/board_recovery.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <map>
#include <string>

#include "support/faulty_file_system.h"
#include "support/headless.h"

namespace kesmor::testing {
namespace {

using Board = std::map<std::string, std::string>;

// Names as a journal writes them, in hexadecimal.
constexpr char kBullet3[] = "42554C4C4554332E424253";                              // BULLET3.BBS
constexpr char kKept3[] = "2E42554C4C4554332E4242532E6B65736D6F722D6B6570742D31";  // its kept 1
constexpr char kTemp[] = "54454D502E424253";                                       // TEMP.BBS
constexpr char kJournal[] = ".KESMOR.kesmor-journal-1";
constexpr char kKeptName[] = ".BULLET3.BBS.kesmor-kept-1";

std::string JournalOf(const std::string& records) { return "KESMOR UNIT 1\n" + records; }

Board Picture(const TempBoard& board) {
  Board files;
  for (const auto& [name, bytes] : board.Files()) files[name] = bytes;
  return files;
}

struct RecoveryCase {
  std::string name;
  Board before;
  Board after;
};

void PrintTo(const RecoveryCase& c, std::ostream* os) { *os << c.name; }

const std::string kSwapped =
    std::string("kept ") + kBullet3 + " " + kKept3 + "\nnew " + kTemp + "\n";

class BoardRecoveryTest : public ::testing::TestWithParam<RecoveryCase> {};

TEST_P(BoardRecoveryTest, LeavesTheBoardAsBeforeOrAfterItsLastUnit) {
  const RecoveryCase& c = GetParam();
  TempBoard board;
  for (const auto& [name, bytes] : c.before) board.WriteFile(name, bytes);
  RecoverBoard(BoardDirectory(board.board_path()));
  EXPECT_EQ(Picture(board), c.after);
}

INSTANTIATE_TEST_SUITE_P(
    Journals, BoardRecoveryTest,
    ::testing::Values(
        RecoveryCase{"UncommittedIsRolledBack",
                     {{"BULLET3.BBS", "new"},
                      {kKeptName, "old"},
                      {"TEMP.BBS", "work"},
                      {kJournal, JournalOf(kSwapped)}},
                     {{"BULLET3.BBS", "old"}}},
        RecoveryCase{"UncommittedWhoseKeepNeverHappened",
                     {{"BULLET3.BBS", "old"}, {kJournal, JournalOf(kSwapped)}},
                     {{"BULLET3.BBS", "old"}}},
        RecoveryCase{"CommittedHasItsCleanUpFinished",
                     {{"BULLET3.BBS", "new"},
                      {kKeptName, "old"},
                      {"TEMP.BBS", "made"},
                      {kJournal, JournalOf(kSwapped + "committed\n")}},
                     {{"BULLET3.BBS", "new"}, {"TEMP.BBS", "made"}}},
        RecoveryCase{"CommittedWithCleanUpHalfDone",
                     {{"BULLET3.BBS", "new"}, {kJournal, JournalOf(kSwapped + "committed\n")}},
                     {{"BULLET3.BBS", "new"}}},
        // A record never synced announced a change never made.
        RecoveryCase{"TornLastRecordIsLeftOut",
                     {{"BULLET3.BBS", "old"},
                      {"TEMP.BBS", "theirs"},
                      {kJournal, JournalOf(std::string("new ") + std::string(kTemp).substr(0, 4))}},
                     {{"BULLET3.BBS", "old"}, {"TEMP.BBS", "theirs"}}},
        RecoveryCase{"JournalWrittenOnlyInPart",
                     {{"BULLET3.BBS", "old"}, {kJournal, "KESMOR UN"}},
                     {{"BULLET3.BBS", "old"}}},
        RecoveryCase{"LeftoversOfEveryKind",
                     {{"KESMOR.DAT", "table"},
                      {".KESMOR.DAT.kesmor-new-1", "half a table"},
                      {".BULLET4.BBS.kesmor-kept-2", "only copy of 4"},
                      {"BULLET5.BBS", "five"},
                      {".BULLET5.BBS.kesmor-kept-1", "older five"},
                      {".profile.new", "the operator's"}},
                     {{"KESMOR.DAT", "table"},
                      {"BULLET4.BBS", "only copy of 4"},
                      {"BULLET5.BBS", "five"},
                      {".profile.new", "the operator's"}}},
        // Names of no form of the program's own are someone else's, however like ours they look.
        RecoveryCase{"NamesOfNoFormOfOursStay",
                     {{"KESMOR.DAT", "table"},
                      {".KESMOR.DAT.new", "theirs"},
                      {".BULLET3.BBS.kesmor-copy", "theirs too"}},
                     {{"KESMOR.DAT", "table"},
                      {".KESMOR.DAT.new", "theirs"},
                      {".BULLET3.BBS.kesmor-copy", "theirs too"}}}),
    CaseName());

TEST(BoardRecoveryFailureTest, AnUnreadableJournalStopsWithItsNameAndRemovesNothing) {
  TempBoard board;
  board.WriteFile(kJournal, "not a journal\n");
  board.WriteFile(".KESMOR.DAT.kesmor-new-1", "half");
  const Board before = Picture(board);
  try {
    RecoverBoard(BoardDirectory(board.board_path()));
    FAIL() << "recovered an unreadable journal";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.status, 162);
    EXPECT_EQ(end.report, "Runtime error 162 at 0150:0301.\r\nUnfinished work on the board: see " +
                              (board.board_path() / kJournal).string() + "\r\n");
  }
  EXPECT_EQ(Picture(board), before);
}

TEST(BoardRecoveryFailureTest, AFailedPutBackStopsWithTheJournalLeftAndTheNextStartFinishes) {
  TempBoard board;
  board.WriteFile("BULLET3.BBS", "new");
  board.WriteFile(kKeptName, "old");
  board.WriteFile(kJournal, JournalOf(kSwapped));
  FaultyFileSystem twin;
  twin.FailCall(2, EIO);  // the put-back: the first call removes TEMP.BBS, absent anyway
  try {
    RecoverBoard(BoardDirectory(board.board_path(), twin));
    FAIL() << "a failed put-back was silent";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(twin.log()[1], "rename .BULLET3.BBS.kesmor-kept-1 BULLET3.BBS");
    EXPECT_EQ(end.report, "Runtime error 162 at 0150:0800.\r\nUnfinished work on the board: see " +
                              (board.board_path() / kJournal).string() + "\r\n");
  }
  EXPECT_TRUE(board.FileExists(kJournal));
  EXPECT_EQ(board.ReadFile(kKeptName), "old");

  RecoverBoard(BoardDirectory(board.board_path()));
  EXPECT_EQ(Picture(board), (Board{{"BULLET3.BBS", "old"}}));
}

TEST(BoardRecoveryFailureTest, AFailedDirectorySyncIsNeverSilent) {
  TempBoard board;
  board.WriteFile(".KESMOR.DAT.kesmor-new-1", "half");
  FaultyFileSystem twin;
  twin.FailCall(2, EIO);
  EXPECT_THROW(RecoverBoard(BoardDirectory(board.board_path(), twin)), ProgramEnd);
  ASSERT_EQ(twin.log().size(), 2U);
  EXPECT_EQ(twin.log()[1], "syncdir");
}

TEST(BoardRecoveryStartupTest, TheTableIsReadOnlyAfterTheLastUnitIsRolledBack) {
  HeadlessMachine machine;
  machine.WriteFile("KESMOR.CFG", "N\r\nN\r\nTitle\r\n\r\n\r\n");
  // Stopped after its new KESMOR.DAT took the old one's place, before the commit record.
  const std::string old_table = DataFileOf({"First", "Second"});
  machine.WriteFile("KESMOR.DAT", DataFileOf({"Second", "First"}));
  machine.WriteFile(".KESMOR.DAT.kesmor-kept-1", old_table);
  machine.WriteFile(kJournal, JournalOf("kept 4B45534D4F522E444154 "
                                        "2E4B45534D4F522E4441542E6B65736D6F722D6B6570742D31\n"));
  machine.keyboard().Type("x");
  const ProgramEnd end = machine.Run();
  EXPECT_EQ(end.status, 0);
  EXPECT_EQ(machine.program().table.slot(1), "First                         ");
  EXPECT_EQ(machine.FileNames(), (std::vector<std::string>{"KESMOR.CFG", "KESMOR.DAT"}));
  EXPECT_EQ(machine.ReadFile("KESMOR.DAT"), old_table);
}

}  // namespace
}  // namespace kesmor::testing
