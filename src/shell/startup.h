// One whole run of the full-screen program: start-up, the loop, the exit question, shutdown.
#ifndef KESMOR_SHELL_STARTUP_H_
#define KESMOR_SHELL_STARTUP_H_

#include "base/program_end.h"

namespace kesmor {

struct Program;

// One whole run: start-up, the command loop, the exit question and shutdown. Gives how the run
// ended: status 0 and no report after X; otherwise the failure's status and report (the runtime
// error, the keyboard break, the window stack's error stop, a refused display driver). A runtime
// error while a keyboard break is pending (a signal cut a wait on a slow file short) ends as the
// break.
ProgramEnd RunProgram(Program& program);

// Loads the board as start-up does once the title screen is gone: reads the configuration, opens
// KESMOR.DAT and keeps it open, loads and draws the twenty slot lines, draws the frame, and clears
// data_changed. A KESMOR.DAT that cannot be opened ends the program with its runtime error.
void LoadBoard(Program& program);

// Registers the display drivers and fonts and sets the text mode: 7 on a monochrome adapter,
// otherwise 3. A refused registration ends the program with its name and exit status 1.
void PrepareDisplay(Program& program);

// The exit: the question when the data changed, then the menu files (on Y) and KESMOR.DAT saved
// as one unit (SessionUnit), the cursor restored and the screen cleared.
void ShutDown(Program& program);

// Asks "Data has been changed, ..." on the status line and writes the menu files on Y.
void AskExitQuestion(Program& program);

}  // namespace kesmor

#endif  // KESMOR_SHELL_STARTUP_H_
