#include "platform/renderer.h"

#include <gtest/gtest.h>

#include <string>

namespace kesmor {
namespace {

constexpr TerminalSize kExact{25, 80};

ScreenMemory BlankScreen(uint8_t mode = 3) {
  ScreenMemory screen;
  screen.set_video_mode(mode);
  screen.Fill(' ', 0x07);
  screen.set_cursor_shape(kHiddenCursorShape);
  return screen;
}

void Put(ScreenMemory& screen, int row, int column, std::string_view text, uint8_t attribute) {
  for (char c : text) screen.SetCell(row, column++, static_cast<uint8_t>(c), attribute);
}

// A renderer that has already drawn `screen` once.
Renderer DrawnOnce(const ScreenMemory& screen, TerminalCodes codes = TerminalCodes::Ansi()) {
  Renderer renderer(std::move(codes));
  renderer.Render(screen, kExact);
  return renderer;
}

TEST(RendererTest, SendsOnlyTheChangedCell) {
  ScreenMemory screen = BlankScreen();
  Renderer renderer = DrawnOnce(screen);
  EXPECT_EQ(renderer.Render(screen, kExact), "");
  screen.SetCell(5, 10, 'X', 0x07);
  EXPECT_EQ(renderer.Render(screen, kExact), "\x1b[5;10H\x1b[37mX");
  screen.SetCell(5, 11, 'Y', 0x07);
  EXPECT_EQ(renderer.Render(screen, kExact), "Y");  // the cursor is already there
  EXPECT_EQ(renderer.Render(screen, kExact), "");
}

TEST(RendererTest, ColourChangesOnlyWhereTheAttributeChanges) {
  ScreenMemory screen = BlankScreen();
  Renderer renderer = DrawnOnce(screen);
  Put(screen, 2, 1, "AB", 0x1E);  // yellow on blue: bright brown, bold where there are 8 colours
  Put(screen, 2, 3, "C", 0x17);   // grey on blue: the bold must go
  Put(screen, 2, 4, "D", 0x47);   // grey on red: only the background changes
  EXPECT_EQ(renderer.Render(screen, kExact),
            "\x1b[2;1H\x1b[33m\x1b[44m\x1b[1mAB\x1b[m\x1b[37m\x1b[44mC\x1b[41mD");
}

TEST(RendererTest, BrightColoursAndBlinkWithSixteenColours) {
  TerminalCodes codes = TerminalCodes::Ansi();
  codes.colours = 16;
  codes.setaf = "\x1b[%?%p1%{8}%<%t3%p1%d%e9%p1%{8}%-%d%;m";
  codes.setab = "\x1b[%?%p1%{8}%<%t4%p1%d%e10%p1%{8}%-%d%;m";
  ScreenMemory screen = BlankScreen();
  Renderer with_blink = DrawnOnce(screen, codes);
  codes.blink.clear();
  Renderer without_blink = DrawnOnce(screen, codes);
  Put(screen, 1, 1, "!", 0x9C);  // blinking bright red on blue
  EXPECT_EQ(with_blink.Render(screen, kExact), "\x1b[1;1H\x1b[91m\x1b[44m\x1b[5m!");
  EXPECT_EQ(without_blink.Render(screen, kExact), "\x1b[1;1H\x1b[91m\x1b[104m!");
}

TEST(RendererTest, DrawsCharactersForTheTerminalsCharset) {
  struct {
    Charset charset;
    std::string expected;
  } cases[] = {
      {Charset::kUtf8, "\xe2\x95\x94\xe2\x95\x90\xe2\x95\x91\xe2\x96\x92\xc3\xa9\xe2\x98\xba"},
      {Charset::kCp437,
       "\xc9\xcd\xba\xb1"
       "e?"},
      {Charset::kAscii, "+-|#??"},
  };
  for (const auto& c : cases) {
    TerminalCodes codes = TerminalCodes::Ansi();
    codes.charset = c.charset;
    ScreenMemory screen = BlankScreen();
    Renderer renderer = DrawnOnce(screen, codes);
    Put(screen, 3, 1, "\xc9\xcd\xba\xb1\x82\x01", 0x07);
    EXPECT_EQ(renderer.Render(screen, kExact), "\x1b[3;1H\x1b[37m" + c.expected);
  }
}

TEST(RendererTest, InCodePage437NoByteIsSentThatATerminalActsOn) {
  TerminalCodes codes = TerminalCodes::Ansi();
  codes.charset = Charset::kCp437;
  ScreenMemory screen = BlankScreen();
  Renderer renderer = DrawnOnce(screen, codes);
  std::string controls;
  for (int byte = 0x01; byte <= 0x1F; ++byte) controls.push_back(static_cast<char>(byte));
  controls.push_back('\x7f');
  std::string c1;
  for (int byte = 0x80; byte <= 0xA0; ++byte) c1.push_back(static_cast<char>(byte));
  Put(screen, 2, 1, controls, 0x07);
  Put(screen, 3, 1, c1, 0x07);
  // The bell stands for a dot as on a PC's screen; A0h, past the C1 range, is sent as it is.
  EXPECT_EQ(renderer.Render(screen, kExact), "\x1b[2;1H\x1b[37m??????." + std::string(24, '?') +
                                                 "?\r\nCueaaaaceeeiiiAAEaAooouuyOUcLYPf\xa0");
}

TEST(RendererTest, MonochromeModeUsesTheTerminalsOwnColours) {
  ScreenMemory screen = BlankScreen(7);
  Renderer renderer = DrawnOnce(screen);
  Put(screen, 1, 1, "A", 0x07);
  Put(screen, 1, 2, "B", 0x0F);
  Put(screen, 1, 3, "C", 0x01);
  Put(screen, 1, 4, "D", 0x70);
  Put(screen, 1, 5, "E", 0x00);  // invisible: stays the blank it is
  Put(screen, 1, 6, "F", 0x87);
  EXPECT_EQ(renderer.Render(screen, kExact),
            "A\x1b[1mB\x1b[m\x1b[4mC\x1b[m\x1b[7mD\x1b[1C\x1b[m\x1b[5mF");
}

TEST(RendererTest, TerminalWithoutColoursDrawsColourModeInReverse) {
  TerminalCodes codes = TerminalCodes::Ansi();
  codes.colours = 0;
  ScreenMemory screen = BlankScreen(3);
  Renderer renderer = DrawnOnce(screen, codes);
  Put(screen, 1, 1, "A", 0x1F);
  Put(screen, 1, 2, "B", 0x07);
  EXPECT_EQ(renderer.Render(screen, kExact), "\x1b[1m\x1b[7mA\x1b[mB");
}

TEST(RendererTest, ChoosesTheCheapestCursorMove) {
  ScreenMemory screen = BlankScreen();
  Put(screen, 4, 1, "abcdefghijklmnopqrstuvwxyz", 0x07);
  Renderer renderer = DrawnOnce(screen);
  Put(screen, 4, 1, "X", 0x07);
  Put(screen, 4, 4, "Y", 0x07);   // two unchanged cells in the same style: write them again
  Put(screen, 4, 26, "Z", 0x07);  // far along the row: move right
  Put(screen, 5, 1, "W", 0x07);   // start of the next row
  Put(screen, 5, 40, "V", 0x07);
  Put(screen, 9, 40, "U", 0x07);   // down and one back
  Put(screen, 20, 10, "T", 0x07);  // far away: address it
  EXPECT_EQ(renderer.Render(screen, kExact),
            "\x1b[4;1HXbcY\x1b[21CZ\r\nW\x1b[38CV\x1b[4B\bU\x1b[20;10HT");
}

TEST(RendererTest, CursorFollowsTheCursorShape) {
  ScreenMemory screen = BlankScreen();
  Renderer renderer = DrawnOnce(screen);
  screen.set_cursor_shape(0x0607);
  screen.SetCursor(18, 28);
  EXPECT_EQ(renderer.Render(screen, kExact), "\x1b[18;28H\x1b[?25h");
  screen.SetCell(18, 28, '5', 0x07);
  screen.SetCursor(18, 29);
  EXPECT_EQ(renderer.Render(screen, kExact), "\x1b[37m5");
  screen.set_cursor_shape(kHiddenCursorShape);
  screen.SetCursor(25, 1);
  EXPECT_EQ(renderer.Render(screen, kExact), "\x1b[?25l");
  EXPECT_EQ(renderer.Render(screen, kExact), "");
}

TEST(RendererTest, ShowsTheVisiblePage) {
  ScreenMemory screen = BlankScreen();
  Renderer renderer = DrawnOnce(screen);
  screen.SetCell(1, 1, 'P', 0x07, 1);
  EXPECT_EQ(renderer.Render(screen, kExact), "");
  screen.set_visible_page(1);
  std::string out = renderer.Render(screen, kExact);
  EXPECT_NE(out.find('P'), std::string::npos) << out;
}

TEST(RendererTest, FullDrawClearsAndSkipsBlanksWhereClearingPaintsTheBackground) {
  ScreenMemory screen = BlankScreen();
  Put(screen, 1, 32, "KESTRELMOORFIELD", 0x07);
  TerminalCodes codes = TerminalCodes::Ansi();
  codes.back_colour_erase = true;
  Renderer renderer(codes);
  EXPECT_EQ(renderer.Render(screen, kExact),
            "\x1b[m\x1b[40m\x1b[H\x1b[2J\x1b[?25l\x1b[31C\x1b[37mKESTRELMOORFIELD");
  // Without it every blank cell must be painted black: the whole grid is written once.
  Renderer plain(TerminalCodes::Ansi());
  std::string out = plain.Render(screen, kExact);
  EXPECT_EQ(out.substr(0, 21), "\x1b[m\x1b[H\x1b[2J\x1b[?25l\x1b[40m");
  EXPECT_EQ(std::count(out.begin(), out.end(), ' '), 2000 - 16);
}

TEST(RendererTest, SmallTerminalShowsANoticeUntilItIsLargeEnough) {
  ScreenMemory screen = BlankScreen();
  Put(screen, 10, 10, "hello", 0x07);
  Renderer renderer = DrawnOnce(screen);
  EXPECT_FALSE(renderer.notice_shown());
  EXPECT_EQ(renderer.Render(screen, TerminalSize{24, 80}),
            "\x1b[m\x1b[H\x1b[2JPlease make the terminal at least 80 x 25 (it is 80 x 24).");
  EXPECT_TRUE(renderer.notice_shown());
  EXPECT_EQ(renderer.Render(screen, TerminalSize{24, 80}), "");
  // Narrower, it is filled line by line and keeps its sizes whole.
  EXPECT_EQ(
      renderer.Render(screen, TerminalSize{10, 40}),
      "\x1b[m\x1b[H\x1b[2JPlease make the terminal at least\x1b[2;1H80 x 25 (it is 40 x 10).");
  EXPECT_EQ(renderer.Render(screen, TerminalSize{3, 20}),
            "\x1b[m\x1b[H\x1b[2JPlease make the\x1b[2;1Hterminal at least\x1b[3;1H80 x 25");
  std::string out = renderer.Render(screen, TerminalSize{30, 100});
  EXPECT_FALSE(renderer.notice_shown());
  EXPECT_EQ(out.substr(0, 10), "\x1b[m\x1b[H\x1b[2J");
  EXPECT_NE(out.find("hello"), std::string::npos);
  EXPECT_EQ(renderer.Render(screen, TerminalSize{30, 100}), "");
}

// The codes of a VT100's line-drawing set, as terminfo gives them.
TerminalCodes LineDrawingCodes() {
  TerminalCodes codes = TerminalCodes::Ansi();
  codes.charset = Charset::kAscii;
  codes.acsc = "``aaffggjjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~";
  codes.smacs = "\x0e";
  codes.rmacs = "\x0f";
  return codes;
}

TEST(RendererTest, OutsideUtf8BoxPiecesUseTheTerminalsLineDrawingSet) {
  ScreenMemory screen = BlankScreen();
  Renderer renderer = DrawnOnce(screen, LineDrawingCodes());
  // A double frame corner and line, a single tee, a shade; then text, and a half block that the
  // set lacks.
  Put(screen, 2, 1,
      "\xc9\xcd\xc3\xb1"
      "ab\xdc\xba",
      0x07);
  EXPECT_EQ(renderer.Render(screen, kExact),
            "\x1b[2;1H\x1b[37m\x0elqta\x0f"
            "ab#\x0ex\x0f");
  // Unchanged cells drawn in the set are moved over, not written again as plain text.
  Put(screen, 2, 1, "+", 0x07);
  Put(screen, 2, 3, "-", 0x07);
  EXPECT_EQ(renderer.Render(screen, kExact), "\r+\x1b[1C-");
  // Where sgr0 leaves the set as well, no second switch is sent after it.
  TerminalCodes codes = LineDrawingCodes();
  codes.sgr0 = "\x0f\x1b[m";
  Renderer resetting = DrawnOnce(BlankScreen(), codes);
  Put(screen, 2, 1, "\xb3", 0x07);
  Put(screen, 2, 2, "\xb3", 0x0F);
  Put(screen, 2, 3, "\xb3", 0x07);
  EXPECT_EQ(resetting.Render(screen, kExact),
            "\x1b[2;1H\x1b[37m\x0ex\x1b[1mx\x0f\x1b[m\x1b[37m\x1b[40m\x0exa\x0f"
            "ab#\x0ex\x0f");
  // Without a set, or in UTF-8, the old stand-ins and glyphs stay.
  TerminalCodes none = LineDrawingCodes();
  none.acsc.clear();
  Renderer ascii = DrawnOnce(BlankScreen(), none);
  TerminalCodes utf8 = LineDrawingCodes();
  utf8.charset = Charset::kUtf8;
  Renderer unicode = DrawnOnce(BlankScreen(), utf8);
  ScreenMemory corner = BlankScreen();
  Put(corner, 1, 1, "\xc9", 0x07);
  EXPECT_EQ(ascii.Render(corner, kExact), "\x1b[1;1H\x1b[37m+");
  EXPECT_EQ(unicode.Render(corner, kExact), "\x1b[1;1H\x1b[37m\xe2\x95\x94");
}

TEST(RendererTest, HiddenCursorWaitsAtTheStartOfTheLastRowWhereTheTerminalCannotHideIt) {
  TerminalCodes codes = TerminalCodes::Ansi();
  codes.civis.clear();
  ScreenMemory screen = BlankScreen();
  Renderer renderer = DrawnOnce(screen, codes);
  Put(screen, 24, 71, "X - Exit", 0x07);
  EXPECT_EQ(renderer.Render(screen, kExact), "\x1b[24;71H\x1b[37mX - Exit\r\n");
  EXPECT_EQ(renderer.Render(screen, kExact), "");
  screen.set_cursor_shape(0x0607);
  screen.SetCursor(18, 28);
  EXPECT_EQ(renderer.Render(screen, kExact), "\x1b[18;28H\x1b[?25h");
  screen.set_cursor_shape(kHiddenCursorShape);
  EXPECT_EQ(renderer.Render(screen, kExact), "\x1b[7B\r");
}

TEST(RendererTest, InvalidateRedrawsEverything) {
  ScreenMemory screen = BlankScreen();
  Put(screen, 10, 10, "hello", 0x07);
  Renderer renderer = DrawnOnce(screen);
  renderer.Invalidate();  // the terminal may show the cursor again, say after a stop
  std::string out = renderer.Render(screen, kExact);
  EXPECT_EQ(out.substr(0, 16), "\x1b[m\x1b[H\x1b[2J\x1b[?25l");
  EXPECT_NE(out.find("hello"), std::string::npos);
}

TEST(RendererTest, LastColumnLeavesTheCursorPositionUnknown) {
  ScreenMemory screen = BlankScreen();
  Renderer renderer = DrawnOnce(screen);
  Put(screen, 3, 80, "Q", 0x07);
  Put(screen, 4, 1, "R", 0x07);
  // After the last column the terminal may still wait to wrap: the next cell is addressed.
  EXPECT_EQ(renderer.Render(screen, kExact), "\x1b[3;80H\x1b[37mQ\x1b[4;1HR");
  // In a wider terminal the cursor simply moves on.
  Renderer wide(TerminalCodes::Ansi());
  wide.Render(BlankScreen(), TerminalSize{25, 81});
  EXPECT_EQ(wide.Render(screen, TerminalSize{25, 81}), "\x1b[22A\b\x1b[37mQ\r\nR");
}

// A status line in white on blue, then blanked in grey on black as the program blanks it.
TEST(RendererTest, BlankTailIsErasedWhereTheEraseLeavesExactlyItsBlank) {
  struct {
    const char* name;
    bool back_colour_erase;
    uint8_t mode;
    int from;  // the first column of the status line's text
    std::string expected;
  } cases[] = {
      // el paints the current background, so it only needs the blank's colour set first.
      {"with bce", true, 3, 1, "\x1b[25;1H\x1b[40m\x1b[K"},
      // Three cells are cheaper written than erased.
      {"with bce, short tail", true, 3, 78, "\x1b[25;78H\x1b[40m   "},
      // el would leave the terminal's own background, not black: every cell is written.
      {"without bce", false, 3, 1, "\x1b[25;1H\x1b[40m" + std::string(80, ' ')},
      // In the terminal's own colours el is exact everywhere.
      {"without bce, monochrome", false, 7, 1, "\x1b[25;1H\x1b[m\x1b[K"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TerminalCodes codes = TerminalCodes::Ansi();
    codes.back_colour_erase = c.back_colour_erase;
    ScreenMemory screen = BlankScreen(c.mode);
    const uint8_t status = c.mode == 7 ? 0x70 : 0x1F;
    Put(screen, 1, 1, "OPTIONS:", 0x07);
    for (int column = c.from; column <= 80; ++column) screen.SetCell(25, column, 'w', status);
    Renderer renderer = DrawnOnce(screen, codes);
    for (int column = 1; column <= 80; ++column) screen.SetCell(25, column, ' ', 0x07);
    EXPECT_EQ(renderer.Render(screen, kExact), c.expected);
    EXPECT_EQ(renderer.Render(screen, kExact), "");
  }
}

TEST(RendererTest, ScreenOfOneBlankIsOneClearWhereTheClearPaintsIt) {
  TerminalCodes codes = TerminalCodes::Ansi();
  codes.back_colour_erase = true;
  ScreenMemory screen = BlankScreen();
  for (int row = 1; row <= 25; ++row) Put(screen, row, 1, "Bulletin text", 0x1E);
  Renderer renderer = DrawnOnce(screen, codes);
  screen.Fill(' ', 0x07);
  EXPECT_EQ(renderer.Render(screen, kExact), "\x1b[m\x1b[40m\x1b[H\x1b[2J");
  EXPECT_EQ(renderer.Render(screen, kExact), "");
}

TEST(RendererTest, LongRunOfOneCharacterIsRepeatedWhereTheTerminalCan) {
  TerminalCodes codes = TerminalCodes::Ansi();
  codes.rep = "%p1%c\x1b[%p2%{1}%-%db";
  ScreenMemory screen = BlankScreen();
  Renderer renderer = DrawnOnce(screen, codes);
  Put(screen, 10, 1, std::string(30, '-'), 0x07);
  Put(screen, 11, 1, "----", 0x07);       // too short to gain
  Put(screen, 12, 73, "========", 0x07);  // the last column is written as a cell
  EXPECT_EQ(renderer.Render(screen, kExact),
            "\x1b[10;1H\x1b[37m-\x1b[29b\r\n----\r\n\x1b[72C=\x1b[6b=");
}

}  // namespace
}  // namespace kesmor
