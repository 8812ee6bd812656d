// The title window: the program's name in a window that explodes open, shown four seconds.
#include "shell/title_screen.h"

#include "operations/program.h"
#include "screen/direct_video.h"
#include "screen/window_stack.h"

namespace kesmor {
namespace {

constexpr int kTitleWindow = 6;
constexpr int kTitleSeconds = 4;

struct TitleLine {
  int row;
  int column;
  uint16_t attribute;
  const char* text;
};

constexpr TitleLine kTitleLines[] = {
    {8, 32, 0x1B, "Kestrelmoorfield"},
    {10, 39, 0x1F, "by"},
    {12, 32, 0x1B, "Tamsworthingles"},
    {13, 30, 0x17, "of Quarrendelphwick"},
};

// Written on the whole screen below the window; 39 characters, so columns 21 to 59 of 80.
constexpr char kDescription[] = "Keeps a board's bulletins and its menus";
// sizeof counts the closing zero byte, hence the 1 taken off; a text of another length stops the
// build.
static_assert(sizeof kDescription - 1 == 39);

}  // namespace

void ShowTitleScreen(Program& program) {
  // Set before OpenWindow, so that the options are in force when the window opens.
  SetWindowOptions(program.screen, kExplode | kHideCursor);
  OpenWindow(program.screen, 7, 28, 8, 23, 0x1E, 0x4E, 3, kTitleWindow);
  SelectWindow(program.screen, kTitleWindow);
  for (const TitleLine& line : kTitleLines) {
    WriteAt(program.screen, line.row, line.column, line.attribute, line.text);
  }
  WriteCentred(program.screen, 16, 1, program.screen.video.screen_columns, 0x07, kDescription);
  // Delay takes milliseconds: 4 * 1000 is 4000.
  program.console.Delay(kTitleSeconds * 1000);
  CloseWindow(program.screen);
  // The description lies outside the window, so closing the window does not remove it.
  program.console.ClearScreen();
}

}  // namespace kesmor
