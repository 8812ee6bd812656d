#include <string>

#include "operations/bulletin_entry.h"
#include "operations/exchange_slots.h"
#include "operations/operation_unit.h"
#include "operations/operations.h"
#include "operations/program.h"
#include "operations/questions.h"
#include "operations/slot_files.h"
#include "panel/status_line.h"

namespace kesmor {
namespace {

// Takes the source out of the list and opens its place at the target, the slots between closing
// up behind it; the source's files wait in the work files meanwhile.
void InsertAt(Program& program, int source, int target) {
  BulletinTable& table = program.table;
  const std::string saved = table.slot(source);
  SetAsideParkedFiles(program);
  MoveFilesCopiesFirst(program, SlotFiles(source), ParkedFiles());
  for (int i = source; i < kSlotCount; ++i) ShiftSlot(program, i + 1, i);
  table.SetSlot(kSlotCount, kEmptySlotMarker);
  for (int i = kSlotCount; i > target; --i) ShiftSlot(program, i - 1, i);
  table.SetSlot(target, saved);
  MoveFilesCopiesFirst(program, ParkedFiles(), SlotFiles(target));
}

}  // namespace

void MoveBulletin(Program& program) {
  ShowCursor(program);
  const int source = AskNumber(program, question::kFirstNumber);
  BlankStatusLine(program.console);
  int target = 0;
  const bool source_taken = IsSlotNumber(source) && !program.table.IsFree(source);
  if (source_taken) {
    target = AskNumber(program, question::kMoveTo);
    HideCursor(program);
    BlankStatusLine(program.console);
  }

  OperationUnit unit(program);
  Redraw redraw = Redraw::kNothing;
  if (source_taken && IsSlotNumber(target)) {
    if (program.table.IsFree(target)) {
      // The bulletin simply goes there. Exchanging the two slots gives the same table, and files
      // that a free target still holds go to the source's number instead of being copied over.
      ExchangeSlots(program, target, source);
    } else {
      InsertAt(program, source, target);
    }
    redraw = Redraw::kSlotList;
  }
  unit.End(CursorAtEnd::kHiddenAfterSave, redraw);
}

}  // namespace kesmor
