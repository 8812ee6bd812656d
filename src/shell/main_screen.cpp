// The main screen drawn, its keys read and their commands run until the exit.
#include "shell/main_screen.h"

#include "operations/keys_ending.h"
#include "operations/operations.h"
#include "operations/program.h"

namespace kesmor {
namespace {

// Draws the fixed text of the main screen and turns key codes into operations on one shared
// Program. CommandLoop reads a code, has CommandForCode map it and calls the matching operation,
// which finishes before the next key is read. Nothing here catches a ProgramEnd, so one thrown by
// an operation leaves the loop and reaches RunProgram.
constexpr char kTitle[] = "KESTRELMOORFIELD";
constexpr char kOptions[] = "OPTIONS:";
constexpr char kOptionLine1[] =
    "A - Add Bulletin             I - Insert Bulletin          M - Move Bulletin";
constexpr char kOptionLine2[] =
    "C - Create Menus             R - Revise Entry             P - Pack Bulletins";
constexpr char kOptionLine3[] =
    "D - Delete Bulletin          S - Swap Bulletins           X - Exit";

}  // namespace

// Each line sets its own column and row first, so the frame doesn't depend on where LoadBoard's
// slot lines left the cursor.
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

CommandKey CommandForCode(uint8_t code) {
  // Scan codes are folded too: Ctrl+F4 gives 97, which becomes 97 - 97 + 65 = 65, the same 'A'
  // that F7 gives directly.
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
  program.session.work.Describe(KeyForm('C', {}));
  program.session.WriteMenusAsUnit(
      KeysEnding(program, Redraw::kNothing, 0, CursorAtEnd::kUntouched));
}

// Opens no unit of its own: ShutDown has one running when AskExitQuestion calls this, and its End
// commits the menus.
void WriteMenusInUnit(Program& program) { program.session.WriteMenus(); }

void CommandLoop(Program& program) {
  for (;;) {
    uint8_t code = program.console.ReadKey();
    if (code == 0) code = program.console.ReadKey();  // an extended key: its scan code counts
    // Done for unrecognised keys and X as well, so the exit's saves also start without an old
    // listing.
    program.session.board.StartCommand();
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
        // Nothing is saved here; RunProgram calls ShutDown next.
        return;
      case CommandKey::kNone:
        break;
    }
  }
}

}  // namespace kesmor
