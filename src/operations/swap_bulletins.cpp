#include <utility>

#include "input/read_number.h"
#include "operations/bulletin_entry.h"
#include "operations/exchange_slots.h"
#include "operations/operation_unit.h"
#include "operations/operations.h"
#include "screen/direct_video.h"
#include "shell/main_screen.h"
#include "shell/program.h"

namespace kesmor {

void SwapBulletins(Program& program) {
  SetCursorShape(program.screen, program.screen.video.initial_cursor_shape);
  WritePrompt(program, "Enter a bulletin number:");
  int a = ReadNumber(program.console, 26, kStatusLine);
  BlankStatusLine(program);
  WritePrompt(program, "Swap with bulletin number:");
  int b = ReadNumber(program.console, 28, kStatusLine);
  SetCursorShape(program.screen, kHiddenCursorShape);
  BlankStatusLine(program);

  OperationUnit unit(program);
  if (IsSlotNumber(a) && IsSlotNumber(b)) {
    // From here on slot a is in use unless both are free.
    if (program.table.IsFree(a)) std::swap(a, b);
    ExchangeSlots(program, a, b);
    unit.EndCommands();
    RedrawSlotList(program);
  }
  SaveBulletinTable(program);
  unit.Finish();
  SetCursorShape(program.screen, kHiddenCursorShape);
}

}  // namespace kesmor
