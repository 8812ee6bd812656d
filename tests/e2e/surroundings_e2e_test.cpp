// The real program where its surroundings are not what it expects: standard streams it was
// started without, a working directory that was removed, a bulletin that leaves the terminal's
// colours set.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/demo_in_tmux.h"
#include "support/pane_cells.h"
#include "support/subcommand_run.h"

namespace kesmor::testing {
namespace {

#define REQUIRE_TMUX() \
  if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed"

std::string Padded(std::string row) {
  row.resize(80, ' ');
  return row;
}

void ExpectUsableTerminal(TmuxSession& session) {
  ASSERT_TRUE(session.WaitForAfter());
  const std::string stty = session.Capture();
  for (const char* flag : {"echo", "icanon", "isig", "icrnl"}) {
    EXPECT_TRUE(SttyFlagOn(stty, flag)) << flag << "\n" << stty;
  }
  EXPECT_EQ(session.Format("#{cursor_flag} #{alternate_on}"), "1 0");
}

// Started with standard error closed, and standard output or input closed too, a subcommand's
// files would be opened on the lowest free descriptors: none of them may be a standard stream, or
// its lines land in the board's files. Every file of the board is exactly what the same command
// with its streams open leaves, KESMOR.DAT the table and nothing more.
TEST(SurroundingsTest, ClosedStandardStreamsNeverBecomeBoardFiles) {
  const std::string program = ShellQuoted(KESMOR_BINARY);
  const char* closings[] = {">&- 2>&-", "<&- 2>&-", "<&- >&- 2>&-", "2>&-", ">&-", "<&-"};
  for (const bool fails : {true, false}) {
    // A swap of two bulletins, one of them read-only for the swap that fails (status 74).
    TempBoard open_streams;
    CopyBoard(KESMOR_DEMO_DIR, open_streams.board_path().string());
    if (fails) open_streams.MakeReadOnly("BULLET2.BBS");
    const std::string swap = "exec " + program + " swap 1 2 --menus";
    EXPECT_EQ(RunShell(open_streams.board_path(), swap + " </dev/null >/dev/null 2>/dev/null"),
              fails ? 74 : 0);
    for (const char* closing : closings) {
      SCOPED_TRACE(std::string(fails ? "failing swap " : "swap ") + closing);
      TempBoard board;
      CopyBoard(KESMOR_DEMO_DIR, board.board_path().string());
      if (fails) board.MakeReadOnly("BULLET2.BBS");
      EXPECT_EQ(RunShell(board.board_path(), swap + " " + closing), fails ? 74 : 0);
      EXPECT_EQ(board.ReadFile("KESMOR.DAT").size(), 640u);
      EXPECT_EQ(board.ReadFile("KESMOR.DAT"), open_streams.ReadFile("KESMOR.DAT"));
      EXPECT_EQ(board.Files(), open_streams.Files());
    }
  }
}

// Started in a directory that was removed, every subcommand ends with the runtime error of a
// board directory that is gone, on its standard error: no abort, no misleading error.
TEST(SurroundingsTest, ARemovedWorkingDirectoryIsReportedBySubcommands) {
  const char* commands[] = {"list", "show 1", "check", "swap 1 2", "menus --wait 1"};
  for (const char* command : commands) {
    SCOPED_TRACE(command);
    TempDirectory parent;
    const std::filesystem::path errors = parent.path() / "errors";
    const std::string line = "mkdir gone && cd gone && rmdir ../gone && exec " +
                             ShellQuoted(KESMOR_BINARY) + " " + command + " 2>" +
                             ShellQuoted(errors.string()) + " >/dev/null </dev/null";
    EXPECT_EQ(RunShell(parent.path(), line), 3);
    EXPECT_EQ(ReadBytes(errors), "Runtime error 003 at 0110:0105.\n");
  }
}

// Started without arguments in a directory that was removed, the full-screen program ends with
// the same report, the terminal as it was: no abort, and no report lost on a screen that is taken
// away.
TEST(SurroundingsTest, ARemovedWorkingDirectoryEndsTheFullScreenProgramWithItsReport) {
  REQUIRE_TMUX();
  TempDirectory parent;
  TmuxOptions options;
  options.directory = parent.path();
  options.after = "stty -a";
  TmuxSession session(
      "mkdir gone && cd gone && rmdir ../gone && exec " + ShellQuoted(KESMOR_BINARY), options);
  EXPECT_EQ(session.WaitForExit(), 3) << session.Capture();
  ExpectUsableTerminal(session);
  EXPECT_EQ(session.Row(1), Padded("Runtime error 003 at 0110:0105."));
}

// A bulletin that ends black on black and without a line end: what the shell writes next is on
// a line of its own, in the terminal's own colours.
TEST(SurroundingsTest, ShowGivesTheTerminalBackWithItsColoursAtALineStart) {
  REQUIRE_TMUX();
  TempBoard board;
  CopyBoard(KESMOR_DEMO_DIR, board.board_path().string());
  board.WriteFile("BULLET1.CLR", "\x1b[1;33mNews\x1b[30;40m");
  TmuxOptions options;
  options.directory = board.board_path();
  TmuxSession session("clear; " + ShellQuoted(KESMOR_BINARY) + " show 1 --ansi; echo next line",
                      options);
  EXPECT_EQ(session.WaitForExit(), 0) << session.Capture();
  ASSERT_TRUE(session.WaitForRow(2, Padded("next line"))) << session.Capture();
  EXPECT_EQ(session.Row(1), Padded("News"));
  // "News" in yellow (bold); the next line in the terminal's own colours, not black on black.
  const auto cells = CellsOf(session.Capture(/*with_colours=*/true));
  ASSERT_GE(cells.size(), 2u);
  ASSERT_GE(cells[0].size(), 4u);
  EXPECT_EQ(cells[0][0].foreground, 3);
  ASSERT_GE(cells[1].size(), 9u);
  for (std::size_t column = 0; column < 9; ++column) {
    EXPECT_EQ(cells[1][column].foreground, -1) << column;
    EXPECT_EQ(cells[1][column].background, -1) << column;
  }
}

}  // namespace
}  // namespace kesmor::testing
