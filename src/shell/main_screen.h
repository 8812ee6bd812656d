// The main screen: its frame, the command keys, the menus written, and the command loop.
#ifndef KESMOR_SHELL_MAIN_SCREEN_H_
#define KESMOR_SHELL_MAIN_SCREEN_H_

#include <cstdint>

namespace kesmor {

struct Program;

// The title, "OPTIONS:" and the three option lines (the slot lines are drawn as they load).
void DrawScreenFrame(Program& program);

// The commands of the main screen's keys.
enum class CommandKey {
  kNone,
  kAdd,
  kCreateMenus,
  kDelete,
  kInsert,
  kMove,
  kPack,
  kRevise,
  kSwap,
  kExit
};

// The command a key code names: a command letter in either case, or an extended key whose scan
// code equals one (F7 and Ctrl+F4 are A, Shift+F5 and Alt+1 are X); every other code names none.
CommandKey CommandForCode(uint8_t code);

// Writes the menu files as one unit and clears data_changed; KESMOR.DAT is not written. A failure
// (or a kill) leaves both old menus, and ends the program with the flag still set, so the menus
// are offered again at exit.
void CreateMenus(Program& program);

// Writes the menu files as part of the unit already running (the exit's) and clears data_changed.
// A failure ends the program; the unit puts both menus back.
void WriteMenusInUnit(Program& program);

// Reads keys until one names a command, runs it, and returns after X. Extended keys are read as
// their scan code; letters in either case. Each key starts a command of its own
// (BoardDirectory::StartCommand): the board is listed afresh when one needs the listing.
void CommandLoop(Program& program);

}  // namespace kesmor

#endif  // KESMOR_SHELL_MAIN_SCREEN_H_
