/*
 * Runs small shell commands in a tmux pane and checks them from outside, through the text on the
 * pane's rows and the exit status, after sending text, named keys or raw bytes.
 */
#include "support/tmux_session.h"

#include <gtest/gtest.h>

namespace kesmor::testing {
namespace {

TEST(TmuxSessionTest, RunsCommandInSizedPaneAndReportsItsExit) {
  if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
  TmuxOptions options;
  options.columns = 90;
  options.rows = 30;
  options.after = "echo after-ran";
  TmuxSession session("stty size; read line; echo \"got $line\"; exit 3", options);
  ASSERT_TRUE(session.WaitForText("30 90"));
  session.SendText("abc");
  session.SendKey("Enter");
  EXPECT_EQ(session.WaitForExit(), 3);
  ASSERT_TRUE(session.WaitForAfter());
  // Row 2 is the terminal's echo of the typed abc, so the command's answer starts on row 3.
  EXPECT_EQ(session.Row(3).substr(0, 7), "got abc");
  EXPECT_EQ(session.Row(4).substr(0, 9), "after-ran");
  EXPECT_EQ(session.Row(1), "30 90" + std::string(85, ' '));
}

TEST(TmuxSessionTest, SendsRawBytes) {
  if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
  TmuxSession session("stty raw -echo; echo ready; head -c 4 | od -An -tx1; stty sane");
  ASSERT_TRUE(session.WaitForText("ready"));
  // Sent only after "ready", when raw mode is on: head then gets its four bytes without an Enter.
  session.SendBytes("\x1b[A!");
  ASSERT_TRUE(session.WaitForText("1b 5b 41 21"));
}

}  // namespace
}  // namespace kesmor::testing
