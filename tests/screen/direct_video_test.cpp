/*
 * Writes text, fills and saved boxes through a ScreenContext and then reads the cells straight
 * from the screen memory of a headless machine. Rows and columns count from 1, and a cell is a
 * character byte followed by its attribute byte. The writing calls share a write position kept
 * with the context: a positioned write or fill leaves it behind its last cell, and the Continue
 * calls start there. Video detection has to come first, because the page calls check against the
 * highest page it found.
 */
#include "screen/direct_video.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screen/video.h"
#include "support/headless.h"
#include "support/screen_start.h"

namespace kesmor {
namespace {

using testing::CellAttributes;
using testing::CellText;
using testing::HeadlessMachine;
using testing::Repeat;

class DirectVideoTest : public ::testing::Test {
 protected:
  // Runs before each test body on a fresh machine, so no cells, page or write position carry over
  // between tests.
  void SetUp() override { DetectVideo(context()); }
  Program& program() { return machine_.program(); }
  ScreenContext& context() { return machine_.program().screen; }
  ScreenMemory& screen() { return machine_.screen(); }
  // Copies the bytes, so that later writes to the screen leave the snapshot as it was.
  std::vector<uint8_t> Snapshot() { return {screen().bytes().begin(), screen().bytes().end()}; }

  HeadlessMachine machine_;
};

TEST_F(DirectVideoTest, CellsLieRowByRowFromTheBufferStart) {
  WriteAt(context(), 3, 5, 0x1E, "A");
  // Two full rows and four cells come before row 3, column 5: (160 + 4) * 2 = byte 328, with the
  // attribute at 329.
  const std::size_t offset = std::size_t{(3 - 1) * 80 + (5 - 1)} * 2;
  EXPECT_EQ(screen().bytes()[offset], 'A');
  EXPECT_EQ(screen().bytes()[offset + 1], 0x1E);
}

// The first column is left plus half the free columns, rounded down: 21 to 60 is 40 wide, 15
// characters leave 25 free, so the text starts at 21 + 12 = 33.
struct CentringCase {
  int left, right;
  std::string text;
  int first_column;
};

TEST_F(DirectVideoTest, WriteCentredPutsTheExtraColumnOnTheRight) {
  const std::vector<CentringCase> cases = {
      {1, 80, std::string(39, 'x'), 21},  // columns 21 to 59
      {1, 80, "ab", 40},                  // even text, even span: 39 columns either side
      {1, 80, "abc", 39},                 // odd margins: 38 left, 39 right
      {1, 9, "abcd", 3},                  // 2 left, 3 right
      {21, 60, "Program halted.", 33},    // the error window's interior
  };
  for (const CentringCase& c : cases) {
    SCOPED_TRACE(c.text + " in " + std::to_string(c.left) + ".." + std::to_string(c.right));
    screen().Fill(' ', 0x07);
    WriteCentred(context(), 16, c.left, c.right, 0x1F, c.text);
    const int last = c.first_column + static_cast<int>(c.text.size()) - 1;
    // Reads one column more on each side: the blanks from the fill show that the text did not
    // spill over.
    EXPECT_EQ(CellText(screen(), 16, c.first_column - 1, last + 1), " " + c.text + " ");
    EXPECT_EQ(CellAttributes(screen(), 16, c.first_column, last),
              Repeat("1F", static_cast<int>(c.text.size())));
  }
}

TEST_F(DirectVideoTest, WriteContinueCarriesOnBehindTheLastWrite) {
  WriteAt(context(), 5, 10, 0x1E, "abc");
  WriteContinue(context(), 0x4F, "de");
  EXPECT_EQ(CellText(screen(), 5, 9, 15), " abcde ");
  EXPECT_EQ(CellAttributes(screen(), 5, 10, 14), "1E1E1E4F4F");

  // A text past the last column goes on at the start of the next row.
  WriteAt(context(), 3, 79, 0x07, "xy");
  // "xy" took columns 79 and 80, so the position is already at row 4, column 1.
  WriteContinue(context(), 0x07, "z");
  EXPECT_EQ(CellText(screen(), 3, 79, 80), "xy");
  EXPECT_EQ(CellText(screen(), 4, 1, 2), "z ");
}

TEST_F(DirectVideoTest, FillsCoverTheirRectangleAndLeaveThePositionBehindIt) {
  FillBox(context(), 2, 3, 2, 4, 0x2F, '#');
  WriteContinue(context(), 0x07, "!");
  // The box covers columns 3 to 6 of rows 2 and 3 and ends before column 7 of row 3. The "!" goes
  // there, and this one-row fill takes columns 8 and 9.
  FillContinue(context(), 1, 2, 0x30, '=');
  EXPECT_EQ(CellText(screen(), 1, 2, 7), "      ");
  EXPECT_EQ(CellText(screen(), 2, 2, 10), " ####    ");
  EXPECT_EQ(CellText(screen(), 3, 2, 10), " ####!== ");
  EXPECT_EQ(CellAttributes(screen(), 2, 2, 7), "072F2F2F2F07");
  EXPECT_EQ(CellAttributes(screen(), 3, 7, 9), "073030");
  EXPECT_EQ(CellText(screen(), 4, 2, 7), "      ");
}

TEST_F(DirectVideoTest, EmptyTextsAndRectanglesChangeNoCell) {
  WriteAt(context(), 1, 1, 0x07, "seed");
  const std::vector<uint8_t> before = Snapshot();
  WriteAt(context(), 10, 10, 0x4E, "");
  WriteContinue(context(), 0x4E, "");
  WriteCentred(context(), 10, 1, 80, 0x4E, "");
  FillBox(context(), 10, 10, 0, 5, 0x4E, '#');
  FillBox(context(), 10, 10, 5, 0, 0x4E, '#');
  FillContinue(context(), 0, 0, 0x4E, '#');
  EXPECT_EQ(Snapshot(), before);
}

TEST_F(DirectVideoTest, KeepAttributesStoresCharactersOnly) {
  FillBox(context(), 4, 1, 1, 10, 0x1E, ' ');
  // The 0x4F beside the flag must have no effect: the cells keep the 0x1E of the first fill.
  WriteAt(context(), 4, 2, kKeepAttributes | 0x4F, "abc");
  FillBox(context(), 4, 6, 1, 2, kKeepAttributes | 0x4F, '*');
  EXPECT_EQ(CellText(screen(), 4, 1, 8), " abc ** ");
  EXPECT_EQ(CellAttributes(screen(), 4, 1, 10), Repeat("1E", 10));
}

TEST_F(DirectVideoTest, SaveBoxAndRestoreBoxRoundTripExactly) {
  for (int row = 1; row <= 25; ++row) {
    // Each row gets its own letter and attribute, so a row restored to the wrong place would show.
    WriteAt(context(), row, 1, static_cast<uint16_t>(row * 7), std::string(80, 'a' + row % 26));
  }
  const std::vector<uint8_t> before = Snapshot();
  std::vector<uint8_t> buffer(std::size_t{3} * 5 * 2);
  SaveBox(context(), 6, 10, 3, 5, buffer);
  // The buffer holds the cells row after row, character then attribute.
  EXPECT_EQ(buffer[0], 'a' + 6);
  EXPECT_EQ(buffer[1], 6 * 7);
  // A saved row is 5 cells of 2 bytes, so row 7 begins at byte 10.
  EXPECT_EQ(buffer[10], 'a' + 7);
  EXPECT_EQ(buffer[11], 7 * 7);

  FillBox(context(), 6, 10, 3, 5, 0x70, '#');
  // Set after the fill, which moves the position itself; from here only the restore and the save
  // could disturb it.
  SetWritePosition(context(), 20, 1);
  RestoreBox(context(), 6, 10, 3, 5, buffer);
  SaveBox(context(), 6, 10, 3, 5, buffer);
  EXPECT_EQ(Snapshot(), before);

  // Neither moved the write position.
  WriteContinue(context(), 0x07, "Z");
  EXPECT_EQ(screen().character(20, 1), 'Z');
}

TEST_F(DirectVideoTest, PagesAboveMaxPageAreIgnored) {
  // A colour VGA display has pages 0 to 7.
  ASSERT_EQ(context().video.max_page, 7);
  SelectWritePage(context(), 1);
  WriteAt(context(), 1, 1, 0x1E, "P1");
  PlaceCursor(context(), 4, 9);
  SetDisplayPage(context(), 1);
  // Page 1 starts kPageBytes into the memory. Page 0 stays blank and keeps its own cursor, as each
  // page has one.
  EXPECT_EQ(screen().bytes()[ScreenMemory::kPageBytes], 'P');
  EXPECT_EQ(screen().character(1, 1, 0), ' ');
  EXPECT_EQ(screen().cursor_row(1), 4);
  EXPECT_EQ(screen().cursor_column(1), 9);
  EXPECT_EQ(screen().cursor_row(0), 1);
  EXPECT_EQ(screen().visible_page(), 1);

  // Page 8 is one past the highest, so both calls leave page 1 selected.
  SelectWritePage(context(), 8);
  SetDisplayPage(context(), 8);
  EXPECT_EQ(context().video.write_page, 1);
  EXPECT_EQ(screen().visible_page(), 1);

  // A monochrome adapter has page 0 only.
  PlatformFacts mono;
  mono.video_mode = 7;
  mono.display_combination.reset();
  // SetUp has prepared only the fixture's machine; this second one needs its own detection before
  // its pages are used.
  HeadlessMachine machine(mono);
  DetectVideo(machine.program().screen);
  SelectWritePage(machine.program().screen, 1);
  SetDisplayPage(machine.program().screen, 1);
  WriteAt(machine.program().screen, 1, 1, 0x07, "M");
  EXPECT_EQ(machine.program().screen.video.write_page, 0);
  EXPECT_EQ(machine.screen().visible_page(), 0);
  EXPECT_EQ(machine.screen().character(1, 1, 0), 'M');
}

TEST_F(DirectVideoTest, ReadCursorShapeReadsTheHardware) {
  // Set on the screen memory itself, not through the context, so the result has to match what the
  // hardware holds now.
  screen().set_cursor_shape(0x0B0C);
  EXPECT_EQ(ReadCursorShape(context()), 0x0B0C);
}

}  // namespace
}  // namespace kesmor
