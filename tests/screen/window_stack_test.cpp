/*
 * Opens, selects and closes windows on a headless machine and judges the result by the cells, the
 * cursor, the console's viewport and attribute, and the free heap bytes. StartScreen, or
 * DetectVideo with WindowsStartup, prepares the screen before it is examined. Options given to
 * SetWindowOptions stay in force for the windows opened afterwards, so tests reset them when the
 * next window should be ordinary. Window errors end the program by throwing ProgramEnd, which
 * EndOf catches so that both the report and the error window left on the screen can be checked.
 */
#include "screen/window_stack.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "screen/direct_video.h"
#include "screen/video.h"
#include "screen/window_error.h"
#include "support/headless.h"
#include "support/screen_start.h"

namespace kesmor {
namespace {

using testing::CellAttributes;
using testing::CellText;
using testing::HeadlessMachine;
using testing::Pauses;
using testing::Repeat;
using testing::Spaces;

// Runs `action` and gives the ProgramEnd it throws; fails the test when it throws none.
ProgramEnd EndOf(const std::function<void()>& action) {
  // Only ProgramEnd is caught; another exception goes on to the test framework. When nothing is
  // thrown, the failure is recorded and the test continues with status -1 and an empty report,
  // which match no expectation here.
  try {
    action();
  } catch (const ProgramEnd& end) {
    return end;
  }
  ADD_FAILURE() << "the program did not end";
  return ProgramEnd{-1, ""};
}

// A double frame of rows x columns from (top, left) in attribute 4E with a blank interior in 1E,
// on a blank screen in attribute 07.
void ExpectTitleFrame(const ScreenMemory& screen, int top, int left, int rows, int columns) {
  SCOPED_TRACE("frame at row " + std::to_string(top) + ", column " + std::to_string(left));
  // Columns are inclusive: left 28 with 23 columns gives right 50, and the checks read 27 to 51 so
  // that a frame drawn too wide shows up. The frame must therefore keep clear of the screen's left
  // and right edges.
  const int right = left + columns - 1;
  EXPECT_EQ(CellText(screen, top, left - 1, right + 1), " ╔" + Repeat("═", columns - 2) + "╗ ");
  // A frame of two rows is all border, so this loop does not run for it.
  for (int row = top + 1; row < top + rows - 1; ++row) {
    EXPECT_EQ(CellText(screen, row, left - 1, right + 1), " ║" + Spaces(columns - 2) + "║ ");
    EXPECT_EQ(CellAttributes(screen, row, left - 1, right + 1),
              "074E" + Repeat("1E", columns - 2) + "4E07");
  }
  EXPECT_EQ(CellText(screen, top + rows - 1, left - 1, right + 1),
            " ╚" + Repeat("═", columns - 2) + "╝ ");
  EXPECT_EQ(CellAttributes(screen, top, left, right), Repeat("4E", columns));
  // Row 1 has nothing above it to read. The row below is read unconditionally, so the frame must
  // end above the last row.
  if (top > 1) {
    EXPECT_EQ(CellText(screen, top - 1, left, right), Spaces(columns));
  }
  EXPECT_EQ(CellText(screen, top + rows, left, right), Spaces(columns));
}

// Each test gets its own machine with the screen already started, so windows, heap and options do
// not carry over from one test to the next.
class WindowStackTest : public ::testing::Test {
 protected:
  void SetUp() override { testing::StartScreen(program()); }
  Program& program() { return machine_.program(); }
  ScreenContext& context() { return machine_.program().screen; }
  ScreenMemory& screen() { return machine_.screen(); }
  Console& console() { return program().console; }
  // Returns a copy, so a snapshot taken before opening a window stays as it was while the screen
  // changes. The bytes include attributes as well as characters.
  std::vector<uint8_t> Cells() { return {screen().bytes().begin(), screen().bytes().end()}; }
  // Every row a different letter in a different attribute, so that what goes back can be seen.
  void Paint() {
    // Row 1 is 'B' in attribute 11h and row 25 is 'Z' in 29h, so a block put back even one row off
    // differs from the snapshot.
    for (int row = 1; row <= 25; ++row) {
      WriteAt(context(), row, 1, static_cast<uint16_t>(0x10 + row), std::string(80, 'A' + row));
    }
  }
  // Bounds are inclusive, count from 1 and refer to the whole screen, not to the window.
  void ExpectViewport(int left, int top, int right, int bottom) {
    EXPECT_EQ(console().viewport_left(), left);
    EXPECT_EQ(console().viewport_top(), top);
    EXPECT_EQ(console().viewport_right(), right);
    EXPECT_EQ(console().viewport_bottom(), bottom);
  }

  HeadlessMachine machine_;
};

// An empty pause list means that the window is expected to open without any delay.
struct ExplodeCase {
  std::string name;
  PlatformFacts facts;
  std::vector<int> pauses;
};

TEST(ExplodeTest, TitleWindowGrowsInFourFrames) {
  PlatformFacts slow_processor;
  slow_processor.cpu_class = 1;
  PlatformFacts snowy;  // a colour adapter that needs retrace waits
  snowy.display_combination.reset();
  const std::vector<ExplodeCase> cases = {
      {"80386", PlatformFacts{}, {18, 18, 18, 18}},
      {"80186", slow_processor, {12, 12, 12, 12}},
      {"snow checking", snowy, {}},
  };
  for (const ExplodeCase& c : cases) {
    SCOPED_TRACE(c.name);
    HeadlessMachine machine(c.facts);
    testing::StartScreen(machine.program());
    // Recording starts after StartScreen so that the frames kept belong to the window alone.
    machine.display().KeepFrames();
    SetWindowOptions(machine.program().screen, kExplode | kHideCursor);
    OpenWindow(machine.program().screen, 7, 28, 8, 23, 0x1E, 0x4E, 3, 6);

    EXPECT_EQ(Pauses(machine.log()), c.pauses);
    // Each pause shows the frame drawn before it.
    const auto& frames = machine.display().frames();
    // Without pauses there are no intermediate frames to look at, so the snow case is judged by
    // the final window only.
    if (!c.pauses.empty()) {
      ASSERT_EQ(frames.size(), 4u);
      // The first pause comes before anything is drawn. Then each step adds two rows and six
      // columns, 2 x 6, 4 x 12 and 6 x 18, while the left edge moves through 35, 32 and 29; the
      // full 8 x 23 at column 28 follows the last pause.
      EXPECT_EQ(CellText(frames[0], 9, 28, 50), Spaces(23));
      ExpectTitleFrame(frames[1], 9, 35, 2, 6);
      ExpectTitleFrame(frames[2], 8, 32, 4, 12);
      ExpectTitleFrame(frames[3], 7, 29, 6, 18);
    }
    ExpectTitleFrame(machine.screen(), 7, 28, 8, 23);
  }
}

TEST(ExplodeTest, AWideWindowGrowsAtMostFourColumnsASideEachFrame) {
  HeadlessMachine machine;
  testing::StartScreen(machine.program());
  machine.display().KeepFrames();
  SetWindowOptions(machine.program().screen, kExplode);
  OpenWindow(machine.program().screen, 11, 20, 5, 42, 0x1E, 0x4E, 3, 1);
  // Heights 2, 4, then the odd full height 5; widths 8, 16, 24, 32, 40, then the full 42.
  const auto& frames = machine.display().frames();
  // One blank frame and five growing ones; the full size is read from the screen itself. The
  // height stops at 5 while the width still gains 8 a step, and the last step, from 40 to 42, adds
  // its two columns on the right.
  ASSERT_EQ(frames.size(), 6u);
  ExpectTitleFrame(frames[1], 11, 36, 2, 8);
  ExpectTitleFrame(frames[2], 11, 32, 4, 16);
  ExpectTitleFrame(frames[3], 11, 28, 5, 24);
  ExpectTitleFrame(frames[4], 11, 24, 5, 32);
  ExpectTitleFrame(frames[5], 11, 20, 5, 40);
  ExpectTitleFrame(machine.screen(), 11, 20, 5, 42);
}

TEST_F(WindowStackTest, OpenWindowCentresOnRowOrColumnZero) {
  struct Case {
    int rows, columns, top, left;
  };
  // The position is half the spare space, rounded down, plus 1. For 4 x 21 that is (25 - 4) / 2 +
  // 1 = 11 and (80 - 21) / 2 + 1 = 30.
  for (const Case& c : std::vector<Case>{{5, 42, 11, 20}, {4, 21, 11, 30}, {25, 80, 1, 1}}) {
    SCOPED_TRACE(std::to_string(c.rows) + " x " + std::to_string(c.columns));
    OpenWindow(context(), 0, 0, c.rows, c.columns, 0x70, 0x70, 2, 1);
    EXPECT_EQ(CellText(screen(), c.top, c.left, c.left), "┌");
    EXPECT_EQ(
        CellText(screen(), c.top + c.rows - 1, c.left + c.columns - 1, c.left + c.columns - 1),
        "┘");
    ExpectViewport(c.left + 1, c.top + 1, c.left + c.columns - 2, c.top + c.rows - 2);
    // Without this the windows would pile up, and each centred window would be laid over the one
    // before.
    CloseWindow(context());
  }
  // One coordinate alone may be centred.
  OpenWindow(context(), 3, 0, 5, 42, 0x70, 0x70, 2, 1);
  EXPECT_EQ(CellText(screen(), 3, 20, 20), "┌");
}

TEST_F(WindowStackTest, CloseWindowPutsBackTheCellsAndTheCursorBelow) {
  Paint();
  SetCursorShape(context(), 0x0607);
  console().GotoXY(10, 5);
  const std::vector<uint8_t> before = Cells();
  const std::size_t free_before = context().windows.heap.total_free();

  SetWindowOptions(context(), kHideCursor);
  OpenWindow(context(), 4, 30, 6, 20, 0x1E, 0x4E, 2, 3);
  // The save area takes two bytes a cell, character and attribute: 6 x 20 x 2 = 240 bytes, frame
  // included.
  EXPECT_EQ(free_before - context().windows.heap.total_free(), 6u * 20u * 2u);
  ExpectViewport(31, 5, 48, 8);
  EXPECT_EQ(console().text_attribute(), 0x1E);
  EXPECT_EQ(screen().cursor_row(), 5);
  EXPECT_EQ(screen().cursor_column(), 31);
  EXPECT_FALSE(screen().cursor_visible());
  // Row 5 was painted with 'F', which must still stand directly beside the frame.
  EXPECT_EQ(CellText(screen(), 5, 29, 50), "F│" + Spaces(18) + "│F");

  // Moved and shown again while the window is current: none of it outlives the window.
  console().GotoXY(4, 2);
  console().Write("in");
  SetCursorShape(context(), 0x0D0E);
  CloseWindow(context());

  EXPECT_EQ(Cells(), before);
  EXPECT_EQ(context().windows.heap.total_free(), free_before);
  // The cursor returns to row 5, column 10, and to shape 0607h, as they were before OpenWindow,
  // not as the window last had them.
  EXPECT_EQ(screen().cursor_row(), 5);
  EXPECT_EQ(screen().cursor_column(), 10);
  EXPECT_EQ(screen().cursor_shape(), 0x0607);
  ExpectViewport(1, 1, 80, 25);
  EXPECT_EQ(console().text_attribute(), 0x07);
}

TEST_F(WindowStackTest, ShadowsAreSavedAndPutBackWithTheWindow) {
  struct Case {
    uint16_t options;
    int shadow_left;  // first column of the two-column side shadow
    int bottom_left;  // first column of the shadow row below
  };
  // ShadowLeft is dropped when both are asked for.
  for (const Case& c : std::vector<Case>{
           {kShadowRight, 18, 12}, {kShadowLeft, 8, 8}, {kShadowLeft | kShadowRight, 18, 12}}) {
    SCOPED_TRACE(c.options);
    Paint();
    const std::vector<uint8_t> before = Cells();
    const std::size_t free_before = context().windows.heap.total_free();
    SetWindowOptions(context(), c.options);
    OpenWindow(context(), 5, 10, 4, 8, 0x1E, 0x1F, 2, 1);
    // The window covers 4 x 8 cells, but the saved block is one row taller and two columns wider
    // to take in the shadow: 5 x 10 x 2 = 100 bytes.
    EXPECT_EQ(free_before - context().windows.heap.total_free(), 5u * 10u * 2u);
    for (int row = 6; row <= 8; ++row) {
      EXPECT_EQ(CellAttributes(screen(), row, c.shadow_left, c.shadow_left + 1), "0000");
      EXPECT_EQ(CellText(screen(), row, c.shadow_left, c.shadow_left + 1), "  ");
    }
    // The side shadow starts one row below the window's top, so row 5 keeps its painted colours.
    EXPECT_NE(CellAttributes(screen(), 5, c.shadow_left, c.shadow_left + 1), "0000");
    EXPECT_EQ(CellAttributes(screen(), 9, c.bottom_left, c.bottom_left + 7), Repeat("00", 8));
    // The lower shadow is as wide as the window, 8 columns: 12 to 19 on the right, 8 to 15 on the
    // left. The cell after it must be untouched.
    EXPECT_NE(CellAttributes(screen(), 9, c.bottom_left + 8, c.bottom_left + 8), "00");
    CloseWindow(context());
    EXPECT_EQ(Cells(), before);
  }
}

TEST_F(WindowStackTest, SelectWindowOfTheTopOrOfNoWindowChangesNothing) {
  OpenWindow(context(), 4, 30, 6, 20, 0x1E, 0x4E, 2, 3);
  console().GotoXY(5, 3);
  console().Write("abc");
  const std::vector<uint8_t> before = Cells();
  const int row = screen().cursor_row();
  const int column = screen().cursor_column();

  // 3 is the window already on top and 9 belongs to no window; neither may move the cursor, which
  // stands inside the window after the text.
  for (int identifier : {3, 9}) {
    SCOPED_TRACE(identifier);
    SelectWindow(context(), identifier);
    EXPECT_EQ(Cells(), before);
    EXPECT_EQ(screen().cursor_row(), row);
    EXPECT_EQ(screen().cursor_column(), column);
    EXPECT_EQ(context().windows.current_index, 1);
    ExpectViewport(31, 5, 48, 8);
  }
}

TEST_F(WindowStackTest, SelectWindowTakesTheHigherOfTwoWithOneIdentifier) {
  SetWindowOptions(context(), kPermanent);
  OpenWindow(context(), 2, 2, 5, 10, 0x1E, 0x1E, 2, 7);
  OpenWindow(context(), 10, 10, 5, 20, 0x2E, 0x2E, 2, 7);
  // The third window has to be ordinary, and without this reset it would be permanent as well.
  SetWindowOptions(context(), 0);
  OpenWindow(context(), 3, 50, 4, 10, 0x3E, 0x3E, 2, 9);
  SelectWindow(context(), 7);
  // Both windows called 7 match; index 2 shows that the search prefers the one opened later, even
  // with another window above it.
  EXPECT_EQ(context().windows.current_index, 2);
  ExpectViewport(11, 11, 28, 13);
  EXPECT_EQ(console().text_attribute(), 0x2E);
}

TEST_F(WindowStackTest, CloseWindowRemovesTheTopWindowWhenALowerPermanentOneIsCurrent) {
  // The whole screen (identifier 0) and a permanent window (7) can be made current while an
  // ordinary window lies above them; closing then still takes the top window away.
  for (int selected : {0, 7}) {
    SCOPED_TRACE(selected);
    // Starts each pass with an empty stack; otherwise the permanent window of the first pass would
    // still be counted in the second.
    InitWindows(context(), 0x07, true);
    SetWindowOptions(context(), kPermanent);
    OpenWindow(context(), 2, 2, 5, 10, 0x1E, 0x1E, 2, 7);
    SetWindowOptions(context(), 0);
    // Painted over the permanent window too, so the snapshot holds the cells that closing the
    // upper window has to bring back.
    Paint();
    const std::vector<uint8_t> before = Cells();
    const std::size_t free_before = context().windows.heap.total_free();
    OpenWindow(context(), 10, 30, 6, 20, 0x2E, 0x4E, 2, 9);
    SelectWindow(context(), selected);

    CloseWindow(context());
    EXPECT_EQ(Cells(), before);
    EXPECT_EQ(context().windows.heap.total_free(), free_before);
    EXPECT_EQ(context().windows.window_count, 1);
    EXPECT_EQ(context().windows.permanent_count, 1);
    // The permanent window becomes current after the close whichever one was selected: rows 2 to 6
    // and columns 2 to 11, less the frame, leave 3 to 5 and 3 to 10.
    ExpectViewport(3, 3, 10, 5);
    EXPECT_EQ(console().text_attribute(), 0x1E);
  }
}

TEST_F(WindowStackTest, FrameStyleZeroHasNoFrame) {
  Paint();
  OpenWindow(context(), 5, 5, 3, 10, 0x2F, 0x4E, 0, 1);
  for (int row = 5; row <= 7; ++row) {
    EXPECT_EQ(CellText(screen(), row, 4, 15),
              std::string(1, 'A' + row) + Spaces(10) + std::string(1, 'A' + row));
    EXPECT_EQ(CellAttributes(screen(), row, 5, 14), Repeat("2F", 10));
  }
  // With no frame to leave out, the viewport is the whole window, and positions for WriteInWindow
  // count from its corner.
  ExpectViewport(5, 5, 14, 7);
  WriteInWindow(context(), 1, 1, "x");
  WriteCentredInWindow(context(), 3, "mid");
  EXPECT_EQ(CellText(screen(), 5, 5, 5), "x");
  // Three letters in ten columns leave seven spare; the odd one goes to the right, giving 3 and 4.
  EXPECT_EQ(CellText(screen(), 7, 5, 14), "   mid    ");
}

TEST_F(WindowStackTest, TransientWindowsLieInTheCurrentWindowAndLeaveTheirImage) {
  OpenWindow(context(), 5, 10, 8, 30, 0x1E, 0x1E, 2, 1);  // interior rows 6-11, columns 11-38
  const std::size_t free_open = context().windows.heap.total_free();
  SetWindowOptions(context(), kTransient);
  // Zero centres within the interior of the current window, not the screen: row 6 + (6 - 3) / 2 =
  // 7 and column 11 + (28 - 10) / 2 = 20.
  OpenWindow(context(), 0, 0, 3, 10, 0x70, 0x70, 3, 2);
  EXPECT_EQ(CellText(screen(), 7, 19, 30), " ╔════════╗ ");
  // Nothing is saved for a transient window and it is not counted, which is why closing it
  // restores only the viewport and attribute and leaves the drawing.
  EXPECT_EQ(context().windows.heap.total_free(), free_open);
  EXPECT_EQ(context().windows.window_count, 1);
  ExpectViewport(21, 8, 28, 8);

  CloseWindow(context());
  EXPECT_EQ(CellText(screen(), 7, 19, 30), " ╔════════╗ ");
  ExpectViewport(11, 6, 38, 11);
  EXPECT_EQ(console().text_attribute(), 0x1E);
}

TEST_F(WindowStackTest, ClearWindowBlanksTheInteriorAndHomesTheCursor) {
  OpenWindow(context(), 4, 30, 6, 20, 0x1E, 0x4E, 2, 3);
  console().GotoXY(3, 3);
  console().Write("text");
  ClearWindow(context());
  EXPECT_EQ(CellText(screen(), 7, 30, 49), "│" + Spaces(18) + "│");
  EXPECT_EQ(screen().cursor_row(), 5);
  EXPECT_EQ(screen().cursor_column(), 31);
}

// The error window: rows 11 to 15, columns 20 to 61, its lines centred in columns 21 to 60.
void ExpectErrorWindow(const ScreenMemory& screen, const std::string& row12,
                       const std::string& row13) {
  EXPECT_EQ(CellText(screen, 11, 20, 61), "╔" + Repeat("═", 40) + "╗");
  EXPECT_EQ(CellText(screen, 12, 20, 61), "║" + row12 + "║");
  EXPECT_EQ(CellText(screen, 13, 20, 61), "║" + row13 + "║");
  // The 15 letters leave 25 of 40 columns: 12 before and 13 after, the odd one again on the right.
  EXPECT_EQ(CellText(screen, 14, 20, 61), "║" + Spaces(12) + "Program halted." + Spaces(13) + "║");
  EXPECT_EQ(CellText(screen, 15, 20, 61), "╚" + Repeat("═", 40) + "╝");
  EXPECT_EQ(CellAttributes(screen, 11, 19, 62), "07" + Repeat("F0", 42) + "07");
  for (int row = 12; row <= 14; ++row) {
    EXPECT_EQ(CellAttributes(screen, row, 19, 62), "07F0" + Repeat("70", 40) + "F007");
  }
}

TEST_F(WindowStackTest, CloseWindowWithNoneOpenIsError5) {
  // Hidden first, so that the checks below can tell whether the error path brings the initial
  // shape back.
  SetCursorShape(context(), kHiddenCursorShape);
  ProgramEnd end = EndOf([&] { CloseWindow(context()); });
  EXPECT_EQ(end.status, 0);
  EXPECT_EQ(end.report, "No window to remove!\r\nProgram halted.\r\n");
  ExpectErrorWindow(screen(), Spaces(10) + "No window to remove!" + Spaces(10), Spaces(40));
  EXPECT_EQ(screen().cursor_shape(), context().video.initial_cursor_shape);
  EXPECT_TRUE(screen().cursor_visible());
}

TEST_F(WindowStackTest, TheSixthWindowIsError2) {
  // The five windows start at rows 5, 9, 13, 17 and 21, so all lie on the screen and the count
  // alone makes the sixth fail.
  for (int n = 1; n <= 5; ++n) OpenWindow(context(), 1 + 4 * n, 2, 3, 6, 0x1E, 0x1E, 2, n);
  ProgramEnd end = EndOf([&] { OpenWindow(context(), 2, 40, 3, 6, 0x1E, 0x1E, 2, 6); });
  EXPECT_EQ(end.status, 0);
  EXPECT_EQ(end.report, "Too many Windows!\r\nProgram halted.\r\n");
  ExpectErrorWindow(screen(), Spaces(11) + "Too many Windows!" + Spaces(12), Spaces(40));
}

TEST_F(WindowStackTest, APermanentWindowAboveAnOrdinaryOneIsError4) {
  OpenWindow(context(), 2, 2, 3, 6, 0x1E, 0x1E, 2, 1);
  SetWindowOptions(context(), kPermanent);
  // Permanent windows have to be opened before ordinary ones; the window already open makes this
  // one fail.
  ProgramEnd end = EndOf([&] { OpenWindow(context(), 2, 40, 3, 6, 0x1E, 0x1E, 2, 2); });
  EXPECT_EQ(end.report, "Perm window out of order!\r\nProgram halted.\r\n");
}

TEST_F(WindowStackTest, HeapShortageIsError1WithTheHeapFigures) {
  Heap& heap = context().windows.heap;
  // Back to the whole 12,512 bytes, then leave 360 free, the largest piece 300 bytes.
  heap.Free(context().windows.page_save_area);
  heap.Free(context().windows.virtual_records);
  ASSERT_EQ(heap.total_free(), 12512u);
  auto hole = heap.Allocate(300);
  // Takes 12152 bytes behind the hole and leaves 60 at the end. The block stays allocated to keep
  // the two free pieces apart: 300 + 60 = 360 in all, 300 at most in one.
  ASSERT_TRUE(heap.Allocate(12512 - 300 - 60));
  heap.Free(*hole);

  SetWindowOptions(context(), kExplode | kHideCursor);
  // The save area needs 8 x 23 x 2 = 368 bytes, more than either figure.
  ProgramEnd end = EndOf([&] { OpenWindow(context(), 7, 28, 8, 23, 0x1E, 0x4E, 3, 6); });
  EXPECT_EQ(end.status, 0);
  EXPECT_EQ(end.report, "Not enough Heap space!\r\nMem=360/Max=300\r\nProgram halted.\r\n");
  ExpectErrorWindow(screen(), Spaces(9) + "Not enough Heap space!" + Spaces(9),
                    Spaces(12) + "Mem=360/Max=300" + Spaces(13));
  // Row 7 lies above the error window, so a blank here means the memory was refused before any
  // frame of the growing window appeared.
  EXPECT_EQ(CellText(screen(), 7, 28, 28), " ");  // the title window was never drawn
}

TEST_F(WindowStackTest, InitWindowsBlanksPagesOneAndZero) {
  SelectWritePage(context(), 1);
  WriteAt(context(), 3, 3, 0x4F, "old");
  // Page 0 is current again before the call, so blanking page 1 cannot be the effect of clearing
  // only the current page.
  SelectWritePage(context(), 0);
  InitWindows(context(), 0x1E, true);
  EXPECT_EQ(screen().character(3, 3, 1), ' ');
  EXPECT_EQ(screen().attribute(3, 3, 1), 0x1E);
  EXPECT_EQ(screen().attribute(25, 80, 0), 0x1E);
  EXPECT_EQ(context().video.write_page, 0);
  EXPECT_EQ(console().text_attribute(), 0x1E);
  ExpectViewport(1, 1, 80, 25);
}

TEST(InitWindowsTest, WorksInTheTextModeSetAfterDetection) {
  // Started in a 43-row EGA mode; the program then sets the 80 x 25 mode.
  PlatformFacts facts;
  facts.display_combination.reset();
  facts.ega = PlatformFacts::EgaInformation{};
  facts.rows_minus_one = 42;
  HeadlessMachine machine(facts);
  DetectVideo(machine.program().screen);
  EXPECT_EQ(machine.program().screen.video.screen_rows, 43);
  testing::StartScreen(machine.program());
  // Starting the screen must replace the 43 rows found by detection. With the old count the window
  // below would be centred at (43 - 5) / 2 + 1 = 20 instead of row 11.
  EXPECT_EQ(machine.program().screen.video.screen_rows, 25);
  SetWindowOptions(machine.program().screen, 0);
  OpenWindow(machine.program().screen, 0, 0, 5, 42, 0x70, 0x70, 2, 1);
  EXPECT_EQ(CellText(machine.screen(), 11, 20, 20), "┌");
}

TEST(WindowsStartupTest, PutsTheOperatorsCursorBackWithinTheNormalShape) {
  struct Case {
    uint16_t operators, expected;
  };
  for (const Case& c : std::vector<Case>{{0x0506, 0x0506}, {0x0D0E, 0x0607}}) {
    PlatformFacts facts;
    facts.cursor_shape = c.operators;
    HeadlessMachine machine(facts);
    // The hidden shape is set after the machine takes its facts, so the shape seen at the end must
    // come from WindowsStartup. DetectVideo runs first because it records the operator's shape.
    machine.screen().set_cursor_shape(kHiddenCursorShape);
    DetectVideo(machine.program().screen);
    WindowsStartup(machine.program().screen);
    EXPECT_EQ(machine.screen().cursor_shape(), c.expected);
  }
}

}  // namespace
}  // namespace kesmor
