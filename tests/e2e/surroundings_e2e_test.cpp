// The real program where its surroundings are not what it expects: standard streams it was
// started without, a working directory that was removed.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/demo_in_tmux.h"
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
    EXPECT_EQ(ReadBytes(errors), "Runtime error 003 at 0110:0102.\n");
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
  EXPECT_EQ(session.Row(1), Padded("Runtime error 003 at 0110:0102."));
}

}  // namespace
}  // namespace kesmor::testing
