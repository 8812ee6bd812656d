/*
 * Checks the title screen by its pictures and its pauses: the kept frames show what the operator
 * saw, and the machine's log how long it stood. Two tests call ShowTitleScreen directly, on a
 * normal display and on one that needs snow checking, and a third reaches it through a full
 * start-up. KeepFrames has to come before the title is shown, as the title is gone from the live
 * screen when the call returns. What must be left afterwards is a blank screen, or the main
 * screen, with no window open.
 */
#include "shell/title_screen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screen/direct_video.h"
#include "shell/startup.h"
#include "support/headless.h"
#include "support/screen_start.h"

namespace kesmor {
namespace {

using testing::CellText;
using testing::HeadlessMachine;
using testing::Pauses;
using testing::Repeat;
using testing::Spaces;

// The title as it stands during its four seconds: rows 7 to 16, characters and attributes.
void ExpectTitlePicture(const ScreenMemory& screen) {
  // The box is 23 cells wide, from column 28 to 50, with 21 inside the frame: 27 + 23 + 30 makes
  // the 80 of a row.
  const std::string left = Spaces(27);
  const std::string right = Spaces(30);
  const std::string outside_left = Repeat("07", 27);
  const std::string outside_right = Repeat("07", 30);
  // Entry 0 is row 7 and entry 9 is row 16, as in the list of attributes below; the two lists have
  // to stay in step.
  const std::vector<std::string> text = {
      left + "╔" + Repeat("═", 21) + "╗" + right,
      left + "║   Kestrelmoorfield  ║" + right,
      left + "║" + Spaces(21) + "║" + right,
      left + "║          by         ║" + right,
      left + "║" + Spaces(21) + "║" + right,
      left + "║   Tamsworthingles   ║" + right,
      left + "║ of Quarrendelphwick ║" + right,
      left + "╚" + Repeat("═", 21) + "╝" + right,
      Spaces(80),
      Spaces(20) + "Keeps a board's bulletins and its menus" + Spaces(21),
  };
  // In an attribute the first digit is the background and the second the foreground: 4E is the
  // yellow on red frame, 1E yellow on blue. The runs in each box row must add up to 23. In the row
  // of the program's name that is 1 + 3 + 16 + 2 + 1, where the 16 cells of 1B lie under its 16
  // letters.
  const std::string blank_interior = "4E" + Repeat("1E", 21) + "4E";
  const std::vector<std::string> attributes = {
      outside_left + Repeat("4E", 23) + outside_right,
      outside_left + "4E" + Repeat("1E", 3) + Repeat("1B", 16) + Repeat("1E", 2) + "4E" +
          outside_right,
      outside_left + blank_interior + outside_right,
      outside_left + "4E" + Repeat("1E", 10) + Repeat("1F", 2) + Repeat("1E", 9) + "4E" +
          outside_right,
      outside_left + blank_interior + outside_right,
      outside_left + "4E" + Repeat("1E", 3) + Repeat("1B", 15) + Repeat("1E", 3) + "4E" +
          outside_right,
      outside_left + "4E" + "1E" + Repeat("17", 19) + "1E" + "4E" + outside_right,
      outside_left + Repeat("4E", 23) + outside_right,
      Repeat("07", 80),
      Repeat("07", 80),
  };
  // Rows outside the picture are checked as well, so a stray cell anywhere on the screen fails the
  // test.
  for (int row = 1; row <= 25; ++row) {
    SCOPED_TRACE("row " + std::to_string(row));
    if (row >= 7 && row <= 16) {
      EXPECT_EQ(screen.RowText(row), text[row - 7]);
      EXPECT_EQ(screen.RowAttributes(row), attributes[row - 7]);
    } else {
      EXPECT_EQ(screen.RowText(row), Spaces(80));
      EXPECT_EQ(screen.RowAttributes(row), Repeat("07", 80));
    }
  }
}

TEST(TitleScreenTest, ShowsTheTitleForFourSecondsAndLeavesABlankScreen) {
  HeadlessMachine machine;
  Program& program = machine.program();
  testing::StartScreen(program);
  program.console.ClearScreen();
  SetCursorShape(program.screen, kHiddenCursorShape);
  // Taken before the window opens and compared at the end: closing it must give back all the heap
  // it took.
  const std::size_t free_before = program.screen.windows.heap.total_free();
  machine.display().KeepFrames();

  ShowTitleScreen(program);

  // Four pauses of 18 ms while the window opens, then the four seconds of the finished title.
  // There are as many frames as pauses.
  EXPECT_EQ(Pauses(machine.log()), (std::vector<int>{18, 18, 18, 18, 4000}));
  // The last picture shown is the one of the four-second wait.
  ASSERT_EQ(machine.display().frames().size(), 5u);
  // The frames are copies, so the title can still be compared here although the live screen is
  // blank again.
  ExpectTitlePicture(machine.display().frames().back());
  EXPECT_FALSE(machine.display().frames().back().cursor_visible());

  for (int row = 1; row <= 25; ++row) {
    EXPECT_EQ(machine.screen().RowText(row), Spaces(80)) << "row " << row;
    EXPECT_EQ(machine.screen().RowAttributes(row), Repeat("07", 80)) << "row " << row;
  }
  EXPECT_FALSE(machine.screen().cursor_visible());
  EXPECT_EQ(machine.screen().cursor_row(), 1);
  EXPECT_EQ(machine.screen().cursor_column(), 1);
  // The window must also leave the console as it was: plain attribute, and a viewport reaching to
  // column 80 and row 25.
  EXPECT_EQ(program.console.text_attribute(), 0x07);
  EXPECT_EQ(program.console.viewport_right(), 80);
  EXPECT_EQ(program.console.viewport_bottom(), 25);
  EXPECT_EQ(program.screen.windows.window_count, 0);
  EXPECT_EQ(program.screen.windows.heap.total_free(), free_before);
}

TEST(TitleScreenTest, WithSnowCheckingTheWindowOpensWithoutPauses) {
  PlatformFacts colour_adapter;
  // Without a display combination the machine passes for a colour adapter that needs snow
  // checking. The assertion below makes sure of that before the pauses are judged.
  colour_adapter.display_combination.reset();
  HeadlessMachine machine(colour_adapter);
  testing::StartScreen(machine.program());
  ASSERT_TRUE(machine.program().screen.video.snow_check);
  machine.display().KeepFrames();
  ShowTitleScreen(machine.program());
  // With no opening steps, just the long wait remains, and a single frame with it.
  EXPECT_EQ(Pauses(machine.log()), (std::vector<int>{4000}));
  ASSERT_EQ(machine.display().frames().size(), 1u);
  ExpectTitlePicture(machine.display().frames().back());
}

TEST(TitleScreenTest, StartUpShowsTheTitleThenTheMainScreen) {
  HeadlessMachine machine;
  machine.WriteFile("KESMOR.CFG",
                    "Yes\r\nYes\r\nHarbourlight Bulletins\r\n0;33;44;\r\n0;30;47;\r\n");
  machine.WriteFile("KESMOR.DAT", testing::DataFileOf({"Welcome to Harbourlight"}));
  machine.display().KeepFrames();
  // The script holds no key: the run stops where the command loop waits for the first one, the
  // script's failure ending it as anything unforeseen does.
  const ProgramEnd end = machine.Run();
  EXPECT_EQ(end.status, 162);
  EXPECT_EQ(end.report,
            "Runtime error 162 at 0100:0000.\r\nAn unexpected failure: the keyboard script ran out "
            "of keys\r\n");

  EXPECT_EQ(Pauses(machine.log()), (std::vector<int>{18, 18, 18, 18, 4000}));
  const auto& frames = machine.display().frames();
  // The main screen may add frames of its own after the title, so the count is a lower bound.
  // Index 4 is the fifth frame, the one of the long wait.
  ASSERT_GE(frames.size(), 5u);
  ExpectTitlePicture(frames[4]);

  const ScreenMemory& screen = machine.screen();
  EXPECT_EQ(screen.RowText(1), Spaces(31) + "KESTRELMOORFIELD" + Spaces(33));
  // Seven cells of number and bracket plus a title padded to 30 make the 37 columns.
  EXPECT_EQ(CellText(screen, 4, 1, 37), "    1) Welcome to Harbourlight       ");
  EXPECT_EQ(CellText(screen, 4, 45, 48), "11) ");
  // The title had its line of text in row 16 and its coloured box across row 8, so these two rows
  // would show anything it left behind.
  EXPECT_EQ(screen.RowText(16), Spaces(80));
  EXPECT_EQ(screen.RowAttributes(8), Repeat("07", 80));
  EXPECT_FALSE(screen.cursor_visible());
  EXPECT_EQ(machine.program().screen.windows.window_count, 0);
}

}  // namespace
}  // namespace kesmor
