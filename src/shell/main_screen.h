#ifndef KESMOR_SHELL_MAIN_SCREEN_H_
#define KESMOR_SHELL_MAIN_SCREEN_H_

#include <cstdint>
#include <string_view>

namespace kesmor {

struct Program;

// The row where every operation asks its questions.
inline constexpr int kStatusLine = 18;

struct ScreenPosition {
  int column;
  int row;
};

// Where slot n's line starts: column 4, rows 4 to 13 for slots 1 to 10; column 45 for 11 to 20.
ScreenPosition SlotLinePosition(int n);
// Where slot n's description starts: four columns right of its line's start.
ScreenPosition DescriptionPosition(int n);

// Writes slot n's line (" 1) " and the description) at its position, then a line end.
void DrawSlotLine(Program& program, int n);
// Redraws all twenty slot lines.
void RedrawSlotList(Program& program);
// Writes slot n's description alone at its description position, then a line end.
void RedrawDescription(Program& program, int n);

// The title, "OPTIONS:" and the three option lines (the slot lines are drawn as they load).
void DrawScreenFrame(Program& program);

// Writes a prompt at column 1 of the status line, then a line end.
void WritePrompt(Program& program, std::string_view prompt);
// Blanks the status line: 80 spaces from column 1, then a line end.
void BlankStatusLine(Program& program);
// Reads keys without echo until y, Y, n or N comes (the two codes of an extended key count as two
// keys) and gives that key; every other key is ignored without a sound.
uint8_t ReadYesOrNo(Program& program);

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

// Writes the menu files and clears data_changed; a failure ends the program with the flag still
// set, so the menus are offered again at exit.
void CreateMenus(Program& program);

// Reads keys until one names a command, runs it, and returns after X. Extended keys are read as
// their scan code; letters in either case.
void CommandLoop(Program& program);

}  // namespace kesmor

#endif  // KESMOR_SHELL_MAIN_SCREEN_H_
