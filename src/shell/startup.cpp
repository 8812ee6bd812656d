#include "shell/startup.h"

#include <string>

#include "menus/menu_files.h"
#include "operations/program.h"
#include "panel/slot_list.h"
#include "panel/status_line.h"
#include "screen/direct_video.h"
#include "shell/main_screen.h"
#include "shell/title_screen.h"

namespace kesmor {
namespace {

constexpr char kExitQuestion[] = "Data has been changed, Do yo want to update the menu files? Y/N";

constexpr const char* kRegistrationNames[] = {"CGA",    "EGA/VGA",   "Herc",  "AT&T",   "PC 3270",
                                              "Gothic", "SansSerif", "Small", "Triplex"};

void StartUp(Program& program) {
  // One program at a time per board: a second one ends here, before it has changed anything.
  CheckIo(program.lock.Acquire(program.board.root()),
          FailurePlace{unit::kStartup, step::kOpen | 1});
  DetectVideo(program.screen);
  WindowsStartup(program.screen);
  PrepareDisplay(program);
  InitWindows(program.screen, 0x07, true);
  program.console.ClearScreen();
  SetCursorShape(program.screen, kHiddenCursorShape);
  ShowTitleScreen(program);
  LoadBoard(program);
}

void ShutDown(Program& program) {
  if (program.data_changed) AskExitQuestion(program);
  SaveBulletinTable(program);
  CheckIo(program.data_file.Close(), FailurePlace{unit::kStartup, step::kClose});
  SetCursorShape(program.screen, program.screen.video.initial_cursor_shape);
  program.console.ClearScreen();
  program.console.Present();
}

}  // namespace

void LoadBoard(Program& program) {
  program.config = ReadConfiguration(program.board);
  CheckIo(program.data_file.OpenRead(program.board, kDataFileName),
          FailurePlace{unit::kStartup, step::kOpen});
  for (int n = 1; n <= kSlotCount; ++n) {
    LoadSlot(program.data_file, n, program.table);
    DrawSlotLine(program.console, program.table, n);
  }
  DrawScreenFrame(program);
  program.data_changed = false;
}

void PrepareDisplay(Program& program) {
  const PlatformFacts& facts = program.platform.facts;
  for (int item = 1; item <= 9; ++item) {
    if (facts.refused_registration == item) {
      // The library's text for its current error: a refused item is an invalid one.
      std::string message = std::string(kRegistrationNames[item - 1]) + ": " +
                            (item <= 5 ? "Invalid graphics driver file" : "Invalid font file");
      program.console.WriteLine(message);
      throw ProgramEnd{1, message + "\r\n"};
    }
  }
  ScreenMemory& screen = program.platform.screen;
  screen.set_video_mode(facts.monochrome_adapter ? 7 : 3);
  screen.Fill(' ', 0x07);
  screen.SetCursor(1, 1);
  program.console.SetViewport(1, 1, screen.columns(), screen.rows());
}

void AskExitQuestion(Program& program) {
  WritePrompt(program.console, kExitQuestion);
  const uint8_t key = ReadYesOrNo(program.console);
  program.entry.input_line = std::string(1, static_cast<char>(key));
  BlankStatusLine(program.console);
  if (key == 'y' || key == 'Y') CreateMenus(program);
}

ProgramEnd RunProgram(Program& program) {
  try {
    StartUp(program);
    CommandLoop(program);
    ShutDown(program);
    return ProgramEnd{0, ""};
  } catch (const ProgramEnd& end) {
    program.console.Present();
    return end;
  }
}

}  // namespace kesmor
