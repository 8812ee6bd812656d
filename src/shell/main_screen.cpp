#include "shell/main_screen.h"

#include <string>

#include "menus/menu_files.h"
#include "operations/operations.h"
#include "shell/program.h"

namespace kesmor {
namespace {

constexpr char kTitle[] = "KESTRELMOORFIELD";
constexpr char kOptions[] = "OPTIONS:";
constexpr char kOptionLine1[] =
    "A - Add Bulletin             I - Insert Bulletin          M - Move Bulletin";
constexpr char kOptionLine2[] =
    "C - Create Menus             R - Revise Entry             P - Pack Bulletins";
constexpr char kOptionLine3[] =
    "D - Delete Bulletin          S - Swap Bulletins           X - Exit";

}  // namespace

ScreenPosition SlotLinePosition(int n) {
  return n <= 10 ? ScreenPosition{4, n + 3} : ScreenPosition{45, n - 7};
}

ScreenPosition DescriptionPosition(int n) {
  ScreenPosition at = SlotLinePosition(n);
  return {at.column + 4, at.row};
}

void DrawSlotLine(Program& program, int n) {
  ScreenPosition at = SlotLinePosition(n);
  std::string line = (n < 10 ? " " : "") + std::to_string(n) + ") " + program.table.slot(n);
  program.console.GotoXY(at.column, at.row);
  program.console.WriteLine(line);
}

void RedrawSlotList(Program& program) {
  for (int n = 1; n <= kSlotCount; ++n) {
    program.table.SetSlot(n, program.table.slot(n));
    DrawSlotLine(program, n);
  }
}

void RedrawDescription(Program& program, int n) {
  ScreenPosition at = DescriptionPosition(n);
  program.console.GotoXY(at.column, at.row);
  program.console.WriteLine(program.table.slot(n));
}

void DrawScreenFrame(Program& program) {
  Console& console = program.console;
  console.GotoXY(32, 1);
  console.WriteLine(kTitle);
  console.GotoXY(1, 20);
  console.WriteLine(kOptions);
  console.GotoXY(5, 22);
  console.WriteLine(kOptionLine1);
  console.GotoXY(5, 23);
  console.WriteLine(kOptionLine2);
  console.GotoXY(5, 24);
  console.WriteLine(kOptionLine3);
}

void WritePrompt(Program& program, std::string_view prompt) {
  program.console.GotoXY(1, kStatusLine);
  program.console.WriteLine(prompt);
}

void BlankStatusLine(Program& program) {
  program.console.GotoXY(1, kStatusLine);
  program.console.WriteLine(std::string(80, ' '));
}

Command CommandForCode(uint8_t code) {
  if (code >= 'a' && code <= 'z') code = static_cast<uint8_t>(code - 'a' + 'A');
  switch (code) {
    case 'A':
      return Command::kAdd;
    case 'C':
      return Command::kCreateMenus;
    case 'D':
      return Command::kDelete;
    case 'I':
      return Command::kInsert;
    case 'M':
      return Command::kMove;
    case 'P':
      return Command::kPack;
    case 'R':
      return Command::kRevise;
    case 'S':
      return Command::kSwap;
    case 'X':
      return Command::kExit;
    default:
      return Command::kNone;
  }
}

void CommandLoop(Program& program) {
  for (;;) {
    uint8_t code = program.console.ReadKey();
    if (code == 0) code = program.console.ReadKey();  // an extended key: its scan code counts
    switch (CommandForCode(code)) {
      case Command::kAdd:
        AddBulletin(program);
        break;
      case Command::kCreateMenus:
        WriteMenuFiles(program);
        break;
      case Command::kDelete:
        DeleteBulletin(program);
        break;
      case Command::kInsert:
        InsertBulletin(program);
        break;
      case Command::kMove:
        MoveBulletin(program);
        break;
      case Command::kPack:
        PackBulletins(program);
        break;
      case Command::kRevise:
        ReviseEntry(program);
        break;
      case Command::kSwap:
        SwapBulletins(program);
        break;
      case Command::kExit:
        return;
      case Command::kNone:
        break;
    }
  }
}

}  // namespace kesmor
