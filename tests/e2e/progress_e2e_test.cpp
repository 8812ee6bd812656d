// The real program in tmux adding a bulletin of 1.5 GB: the status line shows how far the copy
// is while it runs, and is blank again after it. It writes that much, so it runs only when
// KESMOR_LARGE_FILES is set in the environment.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/demo_in_tmux.h"

namespace kesmor::testing {
namespace {

TEST(ProgressE2eTest, ALargeAddShowsHowFarItIsOnTheStatusLine) {
  if (std::getenv("KESMOR_LARGE_FILES") == nullptr) GTEST_SKIP() << "KESMOR_LARGE_FILES not set";
  if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
  TempBoard board;
  CopyBoard(KESMOR_DEMO_DIR, board.board_path().string());
  board.WriteFile("KESMOR.CFG", "No\r\nYes\r\nProgress\r\n0;33;44;\r\n0;30;47;\r\n");
  // A file with holes: quick to make, as long to copy as any.
  constexpr std::uintmax_t kSize = std::uintmax_t{1536} << 20;
  TempDirectory outside;
  const std::filesystem::path big = outside.path() / "BIG.TXT";
  { std::ofstream(big, std::ios::binary) << "big\r\n"; }
  std::filesystem::resize_file(big, kSize);

  TmuxOptions options;
  options.directory = board.board_path();
  TmuxSession session(KESMOR_BINARY, options);
  ASSERT_TRUE(session.WaitForText("OPTIONS:", std::chrono::seconds(20))) << session.Capture();
  session.SendKey("a");
  ASSERT_TRUE(session.WaitForText("Enter the bulletin number:"));
  session.SendText("3");
  session.SendKey("Enter");
  ASSERT_TRUE(session.WaitForText("Enter the bulletin option:"));
  session.SendText("Big one");
  session.SendKey("Enter");
  ASSERT_TRUE(session.WaitForText("Enter NON ANSI bulletin file name:"));
  session.SendText(big.string());
  session.SendKey("Enter");
  ASSERT_TRUE(session.WaitForText(" to BULLET3.BBS: ", std::chrono::seconds(60)))
      << session.Capture();
  EXPECT_TRUE(session.Row(18).find("%") != std::string::npos) << session.Row(18);
  ASSERT_TRUE(session.WaitForText("3) Big one", std::chrono::seconds(120))) << session.Capture();
  EXPECT_EQ(session.Row(18).find("Copying"), std::string::npos) << session.Row(18);
  EXPECT_FALSE(session.BellRang());
  EXPECT_EQ(std::filesystem::file_size(board.board_path() / "BULLET3.BBS"), kSize + 3);
}

}  // namespace
}  // namespace kesmor::testing
