// A failed file operation in the real program in a real terminal (tmux, 80 x 25): the terminal is
// given back first, then the report stands on the standard output.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "support/demo_in_tmux.h"

namespace kesmor::testing {
namespace {

namespace fs = std::filesystem;

struct FailureCase {
  const char* name;
  std::function<void(const fs::path& board)> prepare;
  const char* keys;  // typed once the main screen is up; none when start-up already fails
  int status;
  const char* report;
};

TEST(RuntimeErrorInTerminalTest, ReportFollowsTheRestoredTerminal) {
  if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
  const FailureCase cases[] = {
      {"no KESMOR.CFG", [](const fs::path& board) { fs::remove(board / "KESMOR.CFG"); }, nullptr, 2,
       "Runtime error 002 at 0120:0100."},
      {"read-only KESMOR.DAT",
       [](const fs::path& board) {
         fs::permissions(board / "KESMOR.DAT", fs::perms::owner_read | fs::perms::group_read);
       },
       "x", 5, "Runtime error 005 at 0130:0200."},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDirectory board;
    CopyBoard(KESMOR_DEMO_DIR, board.path().string());
    c.prepare(board.path());
    const std::string data_before = ReadBytes(board.path() / "KESMOR.DAT");

    TmuxOptions options;
    options.directory = board.path();
    options.after = "stty -a";
    TmuxSession session(KESMOR_BINARY, options);
    if (c.keys != nullptr) {
      ASSERT_TRUE(session.WaitForText("OPTIONS:", std::chrono::seconds(20))) << session.Capture();
      session.SendText(c.keys);
    }
    EXPECT_EQ(session.WaitForExit(std::chrono::seconds(20)), c.status);
    ASSERT_TRUE(session.WaitForAfter());

    // Out of the program's screen, the report on the shell's first row, the shell's modes back.
    EXPECT_EQ(session.Format("#{alternate_on} #{cursor_flag}"), "0 1");
    EXPECT_EQ(session.Row(1), c.report + std::string(80 - std::string(c.report).size(), ' '));
    const std::string stty = session.Capture();
    for (const char* flag : {"echo", "icanon", "isig", "icrnl"}) {
      EXPECT_TRUE(SttyFlagOn(stty, flag)) << flag << "\n" << stty;
    }
    EXPECT_EQ(ReadBytes(board.path() / "KESMOR.DAT"), data_before);
  }
}

}  // namespace
}  // namespace kesmor::testing
