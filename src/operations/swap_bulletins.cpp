#include <utility>

#include "operations/bulletin_entry.h"
#include "operations/exchange_slots.h"
#include "operations/operation_unit.h"
#include "operations/operations.h"
#include "operations/program.h"
#include "operations/questions.h"
#include "panel/status_line.h"

namespace kesmor {

void SwapBulletins(Program& program) {
  ShowCursor(program);
  int a = AskNumber(program, question::kFirstNumber);
  BlankStatusLine(program.console);
  int b = AskNumber(program, question::kSwapWith);
  HideCursor(program);
  BlankStatusLine(program.console);

  OperationUnit unit(program);
  Redraw redraw = Redraw::kNothing;
  if (IsSlotNumber(a) && IsSlotNumber(b)) {
    // From here on slot a is in use unless both are free.
    if (program.table.IsFree(a)) std::swap(a, b);
    ExchangeSlots(program, a, b);
    redraw = Redraw::kSlotList;
  }
  unit.End(CursorAtEnd::kHiddenAfterSave, redraw);
}

}  // namespace kesmor
