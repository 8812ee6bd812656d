#include "platform/terminal_codes.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace kesmor {
namespace {

TEST(TerminalCodesTest, CharsetFollowsTheLocalesCodeset) {
  EXPECT_EQ(CharsetOfCodeset("UTF-8"), Charset::kUtf8);
  EXPECT_EQ(CharsetOfCodeset("utf8"), Charset::kUtf8);
  EXPECT_EQ(CharsetOfCodeset("IBM437"), Charset::kCp437);
  EXPECT_EQ(CharsetOfCodeset("CP437"), Charset::kCp437);
  EXPECT_EQ(CharsetOfCodeset("ANSI_X3.4-1968"), Charset::kAscii);
  EXPECT_EQ(CharsetOfCodeset("ISO-8859-1"), Charset::kAscii);
}

TEST(TerminalCodesTest, PaddingRequestsAreDropped) {
  EXPECT_EQ(WithoutPadding("\x1b[H\x1b[J$<50>"), "\x1b[H\x1b[J");
  EXPECT_EQ(WithoutPadding("\x1b[%i%p1%d;%p2%dH$<5/*>x"), "\x1b[%i%p1%d;%p2%dHx");
  EXPECT_EQ(WithoutPadding("$<not padding>"), "$<not padding>");
}

class TerminfoTest : public ::testing::Test {
 protected:
  TerminfoTest() : fd_(::open("/dev/null", O_WRONLY)) {}
  ~TerminfoTest() override { ::close(fd_); }
  int fd_;
};

TEST_F(TerminfoTest, ReadsTheTerminalsColoursAndQuirks) {
  TerminalCodes xterm = TerminalCodes::FromTerminfo(fd_, "xterm-256color");
  EXPECT_EQ(xterm.colours, 256);
  EXPECT_TRUE(xterm.back_colour_erase);
  EXPECT_EQ(xterm.MoveTo(18, 28), "\x1b[18;28H");
  EXPECT_EQ(xterm.Foreground(9), "\x1b[91m");
  EXPECT_EQ(xterm.rmam, "\x1b[?7l");

  TerminalCodes tmux = TerminalCodes::FromTerminfo(fd_, "tmux-256color");
  EXPECT_FALSE(tmux.back_colour_erase);
  EXPECT_EQ(tmux.smcup, "\x1b[?1049h");

  // No colours: the program runs in the monochrome mode there. No padding in what it sends.
  TerminalCodes vt100 = TerminalCodes::FromTerminfo(fd_, "vt100");
  EXPECT_EQ(vt100.colours, 0);
  EXPECT_EQ(vt100.clear.find("$<"), std::string::npos);
  EXPECT_EQ(vt100.MoveTo(2, 3), "\x1b[2;3H");
}

TEST_F(TerminfoTest, UnknownOrIncapableTerminalGetsTheCommonCodes) {
  for (const char* term : {"no-such-terminal-kesmor", "dumb"}) {
    TerminalCodes codes = TerminalCodes::FromTerminfo(fd_, term);
    EXPECT_EQ(codes.MoveTo(1, 1), "\x1b[1;1H") << term;
    EXPECT_EQ(codes.colours, 8) << term;
  }
}

}  // namespace
}  // namespace kesmor
