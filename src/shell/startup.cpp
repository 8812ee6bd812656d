// The full-screen program's run: the display set, the board loaded, and the exit's saves.
#include "shell/startup.h"

#include <chrono>
#include <string>

#include "board/session_unit.h"
#include "operations/keys_ending.h"
#include "operations/operations.h"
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
  // One program at a time per board: a second one ends here, before it has changed anything; the
  // board is then as before or as after its last unit, whatever stopped the last run.
  const BoardSession::Start start = program.session.StartWork(
      std::chrono::milliseconds(0), [](std::chrono::nanoseconds) { return 0; });
  if (!start.lock.taken()) EndForLock(start.lock);
  DetectVideo(program.screen);
  WindowsStartup(program.screen);
  PrepareDisplay(program);
  InitWindows(program.screen, 0x07, true);
  program.console.ClearScreen();
  SetCursorShape(program.screen, kHiddenCursorShape);
  ShowTitleScreen(program);
  LoadBoard(program);
}

}  // namespace

void ShutDown(Program& program) {
  // The menu files and KESMOR.DAT change together or not at all.
  program.session.work.Describe(KeyForm('X', {}));
  SessionUnit unit(program.session);
  // Without the menus the exit's save changes nothing, unless another program changed the table.
  program.session.work.note().when_changed_only = true;
  if (program.session.data_changed) AskExitQuestion(program);
  // The save of KESMOR.DAT, then the commit.
  unit.End(Verdict::kDone, KeysEnding(program, Redraw::kNothing, 0, CursorAtEnd::kUntouched));
  program.session.Close();
  SetCursorShape(program.screen, program.screen.video.initial_cursor_shape);
  program.console.ClearScreen();
  program.console.Present();
}

void LoadBoard(Program& program) {
  program.session.Load(
      [&program](int n) { DrawSlotLine(program.console, program.session.table, n); });
  DrawScreenFrame(program);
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
  BlankStatusLine(program.console);
  if (key == 'y' || key == 'Y') {
    program.session.work.note().what = KeyForm('X', {}) + " Y";
    program.session.work.note().when_changed_only = false;
    WriteMenusInUnit(program);
  }
}

ProgramEnd RunProgram(Program& program) {
  return EndOf([&program] {
    try {
      StartUp(program);
      CommandLoop(program);
      ShutDown(program);
      return ProgramEnd{0, ""};
    } catch (const ProgramEnd& end) {
      program.console.Present();
      const FileFailure& failure = program.session.work.deferred_failure();
      if (failure.error != 0)
        return ProgramEnd{failure.error, RuntimeErrorReport(failure.error, failure.place)};
      // A signal interrupts a wait on a slow file, which then fails: the operator asked for the
      // end.
      if (end.runtime_error && program.platform.keyboard.BreakPending())
        return ProgramEnd{255, "^C\r\n"};
      return end;
    }
  });
}

}  // namespace kesmor
