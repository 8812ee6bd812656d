#include <utility>

#include "input/read_number.h"
#include "operations/bulletin_entry.h"
#include "operations/exchange_slots.h"
#include "operations/operation_unit.h"
#include "operations/operations.h"
#include "operations/program.h"
#include "panel/slot_list.h"
#include "panel/status_line.h"
#include "screen/direct_video.h"

namespace kesmor {

void SwapBulletins(Program& program) {
  SetCursorShape(program.screen, program.screen.video.initial_cursor_shape);
  WritePrompt(program.console, "Enter a bulletin number:");
  int a = ReadNumber(program.console, 26, kStatusLine);
  BlankStatusLine(program.console);
  WritePrompt(program.console, "Swap with bulletin number:");
  int b = ReadNumber(program.console, 28, kStatusLine);
  SetCursorShape(program.screen, kHiddenCursorShape);
  BlankStatusLine(program.console);

  OperationUnit unit(program);
  if (IsSlotNumber(a) && IsSlotNumber(b)) {
    // From here on slot a is in use unless both are free.
    if (program.table.IsFree(a)) std::swap(a, b);
    ExchangeSlots(program, a, b);
    unit.EndCommands();
    RedrawSlotList(program.console, program.table);
  }
  SaveBulletinTable(program);
  unit.Finish();
  SetCursorShape(program.screen, kHiddenCursorShape);
}

}  // namespace kesmor
