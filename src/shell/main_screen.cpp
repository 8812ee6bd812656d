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
  for (int n = 1; n <= kSlotCount; ++n) DrawSlotLine(program, n);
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

uint8_t ReadYesOrNo(Program& program) {
  for (;;) {
    uint8_t key = program.console.ReadKey();
    if (key == 'y' || key == 'Y' || key == 'n' || key == 'N') return key;
  }
}

CommandKey CommandForCode(uint8_t code) {
  if (code >= 'a' && code <= 'z') code = static_cast<uint8_t>(code - 'a' + 'A');
  switch (code) {
    case 'A':
      return CommandKey::kAdd;
    case 'C':
      return CommandKey::kCreateMenus;
    case 'D':
      return CommandKey::kDelete;
    case 'I':
      return CommandKey::kInsert;
    case 'M':
      return CommandKey::kMove;
    case 'P':
      return CommandKey::kPack;
    case 'R':
      return CommandKey::kRevise;
    case 'S':
      return CommandKey::kSwap;
    case 'X':
      return CommandKey::kExit;
    default:
      return CommandKey::kNone;
  }
}

void CreateMenus(Program& program) {
  WriteMenuFiles(program.board, program.config, program.table);
  program.data_changed = false;
}

void CommandLoop(Program& program) {
  for (;;) {
    uint8_t code = program.console.ReadKey();
    if (code == 0) code = program.console.ReadKey();  // an extended key: its scan code counts
    switch (CommandForCode(code)) {
      case CommandKey::kAdd:
        AddBulletin(program);
        break;
      case CommandKey::kCreateMenus:
        CreateMenus(program);
        break;
      case CommandKey::kDelete:
        DeleteBulletin(program);
        break;
      case CommandKey::kInsert:
        InsertBulletin(program);
        break;
      case CommandKey::kMove:
        MoveBulletin(program);
        break;
      case CommandKey::kPack:
        PackBulletins(program);
        break;
      case CommandKey::kRevise:
        ReviseEntry(program);
        break;
      case CommandKey::kSwap:
        SwapBulletins(program);
        break;
      case CommandKey::kExit:
        return;
      case CommandKey::kNone:
        break;
    }
  }
}

}  // namespace kesmor
