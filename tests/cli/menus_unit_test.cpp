// A changing subcommand with --menus is one unit with its menus: a kill at any file call leaves
// the board before both or after both, and menus that cannot be written put the command back too.
// `recover` finishes what a stopped run left and says so; `delete N` clears files left under a
// free slot.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "cli/board_change.h"
#include "support/captured_output.h"
#include "support/faulty_file_system.h"
#include "support/headless.h"
#include "support/subcommand_run.h"

namespace kesmor::testing {
namespace {

using Files = std::vector<std::pair<std::string, std::string>>;

// Slots 1 and 2 in use, slot 20 free, with ANSI files, menus of that board, and NEWS.TXT beside.
void WriteBoard(const TempBoard& board) {
  board.WriteFile("KESMOR.CFG", "Yes\r\nNo\r\nUnit test\r\n0;33;44;\r\n0;30;47;\r\n");
  std::string table;
  for (int n = 1; n <= 20; ++n) {
    std::string line = n <= 2 ? "Bulletin " + std::to_string(n) : "";
    line.resize(30, n <= 2 ? ' ' : '.');
    table += line + "\r\n";
  }
  board.WriteFile("KESMOR.DAT", table);
  for (int n = 1; n <= 2; ++n) {
    board.WriteFile("BULLET" + std::to_string(n) + ".BBS", "plain " + std::to_string(n));
    board.WriteFile("BULLET" + std::to_string(n) + ".CLR", "ansi " + std::to_string(n));
  }
  board.WriteFile("BULLETIN.BBS", "old plain menu");
  board.WriteFile("BULLETIN.CLR", "old ansi menu");
  board.WriteFile("NEWS.TXT", "news\r\n");
}

BoardChange Swap() {
  BoardChange change;
  change.verb = BoardChange::Verb::kSwap;
  change.first = 1;
  change.second = 20;
  change.menus = true;
  return change;
}

BoardChange Add() {
  BoardChange change;
  change.verb = BoardChange::Verb::kAdd;
  change.first = 5;
  change.description = "News";
  change.plain = "NEWS.TXT";
  change.menus = true;
  return change;
}

// The board after the change run whole, and its status.
Files After(const BoardChange& change) {
  TempBoard board;
  WriteBoard(board);
  CapturedOutput output;
  EXPECT_EQ(RunBoardChange(output.Context(board.board_path()), change), 0) << output.err();
  return board.Files();
}

// Runs the change in a child whose file system ends it at call k; gives whether the twin ended
// it there (false: the change ran to its end before call k).
bool EndedAtCall(const TempBoard& board, const BoardChange& change, int k) {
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

TEST(MenusUnitTest, AKillAtAnyCallLeavesTheCommandAndItsMenusBothDoneOrBothNot) {
  for (const BoardChange& change : {Swap(), Add()}) {
    const Files after = After(change);
    Files before;
    int k = 1;
    for (;; ++k) {
      SCOPED_TRACE(k);
      TempBoard board;
      WriteBoard(board);
      before = board.Files();
      if (!EndedAtCall(board, change, k)) break;
      CapturedOutput output;
      BoardChange recover;
      recover.verb = BoardChange::Verb::kRecover;
      ASSERT_EQ(RunBoardChange(output.Context(board.board_path()), recover), 0) << output.err();
      const Files now = board.Files();
      EXPECT_TRUE(now == before || now == after);
    }
    EXPECT_GT(k, 20);  // the change makes many calls, each tried
  }
}

// With BULLETIN.BBS read-only the menus cannot be written: the swap is put back too, so a script
// that tries again does not swap the slots back.
TEST(MenusUnitTest, MenusThatCannotBeWrittenPutTheCommandBack) {
  TempBoard board;
  WriteBoard(board);
  board.MakeReadOnly("BULLETIN.BBS");
  const Files before = board.Files();
  const SubcommandEnd run =
      RunSubcommand(KESMOR_BINARY, board.board_path(), {"swap", "1", "20", "--menus"});
  EXPECT_EQ(run.status, 5) << run.errors;
  EXPECT_EQ(run.errors, "Runtime error 005 at 0410:0200.\n");
  EXPECT_EQ(board.Files(), before);
}

TEST(RecoverTest, SaysWhatItDidInOneLine) {
  TempBoard board;
  WriteBoard(board);
  const Files clean = board.Files();
  EXPECT_EQ(RunSubcommand(KESMOR_BINARY, board.board_path(), {"recover"}).out,
            "nothing to recover: no stopped command and no leftovers\n");
  // A move killed at its first call with its journal written: the journal is played back.
  TempBoard stopped;
  BoardChange move;
  move.verb = BoardChange::Verb::kMove;
  move.first = 1;
  move.second = 10;
  auto has_journal = [&] {
    for (const std::string& name : stopped.FileNames()) {
      if (name.starts_with(".KESMOR.kesmor-journal-")) return true;
    }
    return false;
  };
  for (int k = 1; k < 200; ++k) {
    for (const std::string& name : stopped.FileNames()) stopped.RemoveFile(name);
    WriteBoard(stopped);
    ASSERT_TRUE(EndedAtCall(stopped, move, k));
    if (has_journal()) break;
  }
  ASSERT_TRUE(has_journal());
  const SubcommandEnd run = RunSubcommand(KESMOR_BINARY, stopped.board_path(), {"recover"});
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(run.errors, "");
  EXPECT_TRUE(run.out == "rolled back the stopped command\n" ||
              run.out.starts_with("rolled back the stopped command; "))
      << run.out;
  EXPECT_EQ(stopped.Files(), clean);
  EXPECT_EQ(RunSubcommand(KESMOR_BINARY, stopped.board_path(), {"recover"}).out,
            "nothing to recover: no stopped command and no leftovers\n");
}

// Files left under a free slot: a script's delete removes them as D does at the keys; a free slot
// with none is still refused.
TEST(RecoverTest, DeleteOfAFreeSlotRemovesTheFilesLeftUnderIt) {
  TempBoard board;
  WriteBoard(board);
  board.WriteFile("BULLET9.BBS", "left");
  board.WriteFile("BULLET9.CLR", "left too");
  const std::string table = board.ReadFile("KESMOR.DAT");
  const SubcommandEnd run = RunSubcommand(KESMOR_BINARY, board.board_path(), {"delete", "9"});
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_FALSE(board.FileExists("BULLET9.BBS"));
  EXPECT_FALSE(board.FileExists("BULLET9.CLR"));
  EXPECT_EQ(board.ReadFile("KESMOR.DAT"), table);
  const SubcommandEnd again = RunSubcommand(KESMOR_BINARY, board.board_path(), {"delete", "9"});
  EXPECT_EQ(again.status, 65);
  EXPECT_EQ(again.errors, "kesmor: slot 9 is free\n");
}

// The findings whose fix is a subcommand: running it leaves check clean.
TEST(RecoverTest, TheCommandsCheckNamesClearItsFindings) {
  TempBoard board;
  WriteBoard(board);
  ASSERT_EQ(RunSubcommand(KESMOR_BINARY, board.board_path(), {"menus"}).status, 0);
  ASSERT_EQ(RunSubcommand(KESMOR_BINARY, board.board_path(), {"check"}).status, 0);
  board.WriteFile(".BULLET3.BBS.kesmor-new-4", "half written");
  board.WriteFile("BULLET9.BBS", "left");
  const SubcommandEnd found = RunSubcommand(KESMOR_BINARY, board.board_path(), {"check"});
  EXPECT_EQ(found.status, 1);
  EXPECT_NE(found.out.find("run kesmor recover"), std::string::npos) << found.out;
  EXPECT_NE(found.out.find("run kesmor delete 9"), std::string::npos) << found.out;
  EXPECT_EQ(RunSubcommand(KESMOR_BINARY, board.board_path(), {"recover"}).out,
            "removed a leftover file\n");
  EXPECT_EQ(RunSubcommand(KESMOR_BINARY, board.board_path(), {"delete", "9"}).status, 0);
  const SubcommandEnd clean = RunSubcommand(KESMOR_BINARY, board.board_path(), {"check"});
  EXPECT_EQ(clean.status, 0) << clean.out;
  EXPECT_EQ(clean.out, "");
}

}  // namespace
}  // namespace kesmor::testing
