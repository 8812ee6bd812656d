// The real program where its surroundings are not what it expects: standard streams it was
// started without.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/demo_in_tmux.h"
#include "support/subcommand_run.h"

namespace kesmor::testing {
namespace {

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

}  // namespace
}  // namespace kesmor::testing
