
/*
 * Runs the program headless on a prepared board and compares its first screen, cell by cell, with
 * a fixed picture of 25 rows. The test writes the configuration and the data file, queues an
 * inspection and a key, and calls Run last, since the script is played back during the run. The
 * inspection takes place where the program asks for its first key, so it sees the screen before
 * any command has touched it. The X queued behind it then ends the run.
 */
#include <gtest/gtest.h>

#include "support/headless.h"

namespace kesmor {
namespace {

using testing::DataFileOf;
using testing::HeadlessMachine;

// Five lines ending in CR LF, the last two empty. The third, "Title", has no place in the expected
// screen, whose top row is the program's own heading.
const char kConfig[] = "N\r\nN\r\nTitle\r\n\r\n\r\n";

// The main screen of a board whose slot 1 is "Welcome", slot 10 "Ten", slot 11 "Eleven", slot 12
// thirty spaces and the rest free, as the operator sees it before any command.
const char* const kExpectedScreen[25] = {
    "                               KESTRELMOORFIELD                                 ",
    "                                                                                ",
    "                                                                                ",
    "    1) Welcome                              11) Eleven                          ",
    "    2) ..............................       12)                                 ",
    "    3) ..............................       13) ..............................  ",
    "    4) ..............................       14) ..............................  ",
    "    5) ..............................       15) ..............................  ",
    "    6) ..............................       16) ..............................  ",
    "    7) ..............................       17) ..............................  ",
    "    8) ..............................       18) ..............................  ",
    "    9) ..............................       19) ..............................  ",
    "   10) Ten                                  20) ..............................  ",
    "                                                                                ",
    "                                                                                ",
    "                                                                                ",
    "                                                                                ",
    "                                                                                ",
    "                                                                                ",
    "OPTIONS:                                                                        ",
    "                                                                                ",
    "    A - Add Bulletin             I - Insert Bulletin          M - Move Bulletin ",
    "    C - Create Menus             R - Revise Entry             P - Pack Bulletins",
    "    D - Delete Bulletin          S - Swap Bulletins           X - Exit          ",
    "                                                                                ",
};

// Rows count from 1 and the array from 0, so row 4, with slots 1 and 11, is compared with
// kExpectedScreen[3]. EXPECT rather than ASSERT lets one run report all the rows that differ.
void ExpectMainScreen(const ScreenMemory& screen) {
  for (int row = 1; row <= 25; ++row) {
    EXPECT_EQ(screen.RowText(row), kExpectedScreen[row - 1]) << "row " << row;
    std::string attributes;
    // RowAttributes gives two hex digits a cell, so a row in the plain attribute 07 is 160
    // characters long.
    for (int column = 1; column <= 80; ++column) attributes += "07";
    EXPECT_EQ(screen.RowAttributes(row), attributes) << "row " << row;
  }
}

TEST(MainScreenTest, DrawnCellByCellAfterStartUpWithTheCursorHiddenAtRow25) {
  HeadlessMachine machine;
  machine.WriteFile("KESMOR.CFG", kConfig);
  // Thirty dots mark a free slot. Slot 12 gets thirty spaces instead: it is taken, and its row
  // shows the number 12 with nothing after it.
  std::vector<std::string> slots(20, std::string(30, '.'));
  slots[0] = "Welcome";
  slots[9] = "Ten";
  slots[10] = "Eleven";
  slots[11] = std::string(30, ' ');
  machine.WriteFile("KESMOR.DAT", DataFileOf(slots));
  // A reference to the live screen, so the inspection below reads what the program has drawn by
  // then, not what stood here before the run.
  ScreenMemory& screen = machine.screen();
  machine.keyboard()
      .Inspect([&] {
        ExpectMainScreen(screen);
        // The hidden cursor shape. The cursor keeps a position even while hidden, so that is
        // checked too.
        EXPECT_EQ(screen.cursor_shape(), 0x2000);
        EXPECT_EQ(screen.cursor_row(), 25);
        EXPECT_EQ(screen.cursor_column(), 1);
      })
      .Type("X");
  ProgramEnd end = machine.Run();
  EXPECT_EQ(end.status, 0);
  // The X stands behind the inspection, so a script with nothing left shows that the comparisons
  // above really ran.
  EXPECT_EQ(machine.keyboard().remaining(), 0u);
}

}  // namespace
}  // namespace kesmor
