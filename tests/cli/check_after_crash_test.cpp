// `check` after a run was stopped in the middle of a unit (its journal or leftovers on the board,
// nobody holding the lock): `kesmor recover` is the first finding, and a finding that recovery may
// clear (a slot whose file the stopped unit kept aside, menus of a table it was replacing) offers
// no fix of its own, which would destroy what recovery puts back; a finding the stopped unit did
// not touch keeps its fix.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/board_change.h"
#include "cli/board_check.h"
#include "store/file_system.h"
#include "store/unit_journal.h"
#include "support/board_snapshot.h"
#include "support/captured_output.h"
#include "support/faulty_file_system.h"
#include "support/headless.h"
#include "support/subcommand_run.h"

namespace kesmor::testing {
namespace {

constexpr char kRecoverFirst[] =
    "; leave it to kesmor recover, which finishes or rolls back the stopped command first; then "
    "run kesmor check again\n";

// Slots 1 to 5 in use with plain files only, and files left under the free slot 7.
void WriteBoard(const TempBoard& board) {
  board.WriteFile("KESMOR.CFG", "No\r\nNo\r\nCrash test\r\n0;33;44\r\n0;30;47\r\n");
  board.WriteFile("KESMOR.DAT", DataFileOf({"One", "Two", "Three", "Four", "Five"}));
  for (int n = 1; n <= 5; ++n) {
    board.WriteFile("BULLET" + std::to_string(n) + ".BBS", "plain " + std::to_string(n));
  }
  board.WriteFile("BULLET7.BBS", "left over");
}

SubcommandEnd Kesmor(const TempBoard& board, const std::vector<std::string>& arguments) {
  return RunSubcommand(KESMOR_BINARY, board.board_path(), arguments);
}

// A unit stopped just after it kept slot 4's bulletin aside, as an insert at 4 does first: its
// journal records the keeping, and the file is under its kept name.
void StopAUnitAfterKeepingSlotFour(const TempBoard& board) {
  {
    const BoardDirectory directory(board.board_path());
    ASSERT_GE(directory.handle(), 0);
    UnitJournal journal(directory);
    JournalRecord kept{JournalRecord::Kind::kKept, "BULLET4.BBS", ".BULLET4.BBS.kesmor-kept-1",
                       ::geteuid(), S_IFREG | 0644};
    ASSERT_EQ(journal.Append(kept), 0);
    journal.Abandon();
  }
  ASSERT_EQ(::chmod((board.board_path() / "BULLET4.BBS").c_str(), 0644), 0);
  std::filesystem::rename(board.board_path() / "BULLET4.BBS",
                          board.board_path() / ".BULLET4.BBS.kesmor-kept-1");
}

TEST(CheckAfterCrashTest, RecoverComesFirstAndWhatItPutsBackHasNoOtherFix) {
  TempBoard board;
  WriteBoard(board);
  StopAUnitAfterKeepingSlotFour(board);

  const SubcommandEnd check = Kesmor(board, {"check"});
  EXPECT_EQ(check.status, 1) << check.errors;
  EXPECT_EQ(check.out,
            "an unfinished unit's journal: .KESMOR.kesmor-journal-1; run kesmor recover\n"
            "a file left by an unfinished unit: .BULLET4.BBS.kesmor-kept-1; run kesmor recover\n"
            "slot 4: in use, but there is no BULLET4.BBS" +
                std::string(kRecoverFirst) +
                "slot 7: free, but BULLET7.BBS is there; run kesmor delete 7: it removes the files "
                "of a free slot\n");
  EXPECT_EQ(check.errors, "");

  const SubcommandEnd json = Kesmor(board, {"check", "--json"});
  EXPECT_EQ(json.status, 1);
  EXPECT_NE(
      json.out.find("{\"kind\":\"missing-bulletin\",\"file\":\"BULLET4.BBS\",\"slot\":4,"
                    "\"text\":\"slot 4: in use, but there is no BULLET4.BBS\",\"fix\":\"leave "
                    "it to kesmor recover, which finishes or rolls back the stopped command "
                    "first; then run kesmor check again\"}"),
      std::string::npos)
      << json.out;
  EXPECT_LT(json.out.find("\"kind\":\"journal\""), json.out.find("\"kind\":\"missing-bulletin\""));

  // Doing as the first line says puts slot 4's bulletin back, and leaves only what was there
  // before the stopped unit.
  ASSERT_EQ(Kesmor(board, {"recover"}).status, 0);
  EXPECT_EQ(board.ReadFile("BULLET4.BBS"), "plain 4");
  EXPECT_EQ(Kesmor(board, {"check"}).out,
            "slot 7: free, but BULLET7.BBS is there; run kesmor delete 7: it removes the files of "
            "a free slot\n");
}

// A journal that cannot be read through: every finding a stopped command may leave waits for
// recovery.
TEST(CheckAfterCrashTest, AJournalThatCannotBeReadLeavesEveryPassingFindingToRecovery) {
  TempBoard board;
  WriteBoard(board);
  board.RemoveFile("BULLET2.BBS");
  board.WriteFile(".KESMOR.kesmor-journal-3", "not a journal\n");
  const SubcommandEnd check = Kesmor(board, {"check"});
  EXPECT_EQ(check.out,
            "an unfinished unit's journal: .KESMOR.kesmor-journal-3; run kesmor recover\n"
            "slot 2: in use, but there is no BULLET2.BBS" +
                std::string(kRecoverFirst) + "slot 7: free, but BULLET7.BBS is there" +
                kRecoverFirst);
}

// `check`, or with `recover` the recovery, run in this process: what it wrote and its status.
SubcommandEnd InProcess(const TempBoard& board, bool recover) {
  CapturedOutput output;
  const SubcommandContext context = output.Context(board.board_path());
  BoardChange change;
  change.verb = BoardChange::Verb::kRecover;
  change.what = "recover";
  const int status = recover ? RunBoardChange(context, change) : CheckBoard(context);
  return {status, output.out(), output.err()};
}

// Runs `change` on the board in a child whose file system ends it at call k, as a kill would; true
// when it was ended there.
bool KilledAtCall(const TempBoard& board, const BoardChange& change, int k) {
  const pid_t child = ::fork();
  if (child == 0) {
    FaultyFileSystem twin;
    twin.EndAtCall(k);
    CapturedOutput output;
    SubcommandContext context = output.Context(board.board_path());
    context.files = &twin;
    ::_exit(RunBoardChange(context, change) == 0 ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == kEndedAtCall;
}

// An insert killed at each of its file calls in turn: wherever a journal or a leftover stays,
// check's first line is recover's and no line sends the operator to revise or delete a slot, whose
// bulletin recovery may put back; after recover, check finds nothing.
TEST(CheckAfterCrashTest, AfterAnInsertKilledAtAnyCallNoLineOffersToReviseOrDelete) {
  BoardChange insert;
  insert.verb = BoardChange::Verb::kInsert;
  insert.first = 2;
  insert.description = "New";
  insert.plain = "NEW.TXT";
  insert.what = "insert 2 New NEW.TXT";
  int stopped = 0;
  for (int k = 1;; ++k) {
    TempBoard board;
    WriteBoard(board);
    board.RemoveFile("BULLET7.BBS");
    board.WriteFile("NEW.TXT", "new\r\n");
    if (!KilledAtCall(board, insert, k)) break;
    const SubcommandEnd check = InProcess(board, false);
    const std::string call = "killed at call " + std::to_string(k) + ":\n" + check.out;
    if (check.out.find("unfinished unit") != std::string::npos) {
      ++stopped;
      EXPECT_TRUE(check.out.starts_with("an unfinished unit's journal: ") ||
                  check.out.starts_with("a file left by an unfinished unit: "))
          << call;
      EXPECT_EQ(check.out.find("kesmor delete"), std::string::npos) << call;
      EXPECT_EQ(check.out.find("kesmor revise"), std::string::npos) << call;
    }
    ASSERT_EQ(InProcess(board, true).status, 0) << call;
    EXPECT_EQ(InProcess(board, false).out, "") << call;
  }
  EXPECT_GT(stopped, 0);
}

}  // namespace
}  // namespace kesmor::testing
