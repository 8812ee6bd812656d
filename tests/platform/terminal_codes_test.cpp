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

// Text written as lines keeps the letters of a Latin locale; the screen's charset does not change.
TEST(TerminalCodesTest, TextCharsetKnowsTheLatinCodesets) {
  EXPECT_EQ(TextCharsetOfCodeset("ISO-8859-1"), Charset::kLatin1);
  EXPECT_EQ(TextCharsetOfCodeset("iso88591"), Charset::kLatin1);
  EXPECT_EQ(TextCharsetOfCodeset("ISO-8859-15"), Charset::kLatin9);
  EXPECT_EQ(TextCharsetOfCodeset("ISO-8859-2"), Charset::kAscii);
  EXPECT_EQ(TextCharsetOfCodeset("ANSI_X3.4-1968"), Charset::kAscii);
  EXPECT_EQ(TextCharsetOfCodeset("UTF-8"), Charset::kUtf8);
  EXPECT_EQ(TextCharsetOfCodeset("IBM437"), Charset::kCp437);
}

TEST(TerminalCodesTest, LatinGlyphsAreTheCharsetsOwnBytesWhereItHasThem) {
  auto shown = [](std::string_view cp437, Charset charset) {
    std::string out;
    for (char c : cp437) AppendGlyph(static_cast<uint8_t>(c), charset, &out);
    return out;
  };
  // é ½ ¼ ÿ, a box piece, a shade, the smiley of byte 1, the house of 127, the bullet of 7.
  const std::string cp437 = "Caf\x82 \xab\xac\x98\xcd\xb0\x01\x7f\x07";
  EXPECT_EQ(shown(cp437, Charset::kLatin1), "Caf\xe9 \xbd\xbc\xff-#??.");
  // Latin-9 has Œ œ where Latin-1 has ½ ¼: those become the ASCII stand-in.
  EXPECT_EQ(shown(cp437, Charset::kLatin9), "Caf\xe9 ??\xff-#??.");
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
