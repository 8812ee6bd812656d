#include <string>

#include "input/read_number.h"
#include "operations/bulletin_entry.h"
#include "operations/exchange_slots.h"
#include "operations/operation_unit.h"
#include "operations/operations.h"
#include "operations/program.h"
#include "operations/slot_files.h"
#include "panel/slot_list.h"
#include "panel/status_line.h"
#include "screen/direct_video.h"

namespace kesmor {
namespace {

// Takes the source out of the list and opens its place at the target, the slots between closing
// up behind it; the source's files wait in the work files meanwhile.
void InsertAt(Program& program, int source, int target) {
  BulletinTable& table = program.table;
  const std::string saved = table.slot(source);
  SetAsideParkedFiles(program);
  MoveFiles(program, SlotFiles(source), ParkedFiles());
  for (int i = source; i < kSlotCount; ++i) ShiftSlot(program, i + 1, i);
  table.SetSlot(kSlotCount, kEmptySlotMarker);
  for (int i = kSlotCount; i > target; --i) ShiftSlot(program, i - 1, i);
  table.SetSlot(target, saved);
  MoveFiles(program, ParkedFiles(), SlotFiles(target));
}

}  // namespace

void MoveBulletin(Program& program) {
  SetCursorShape(program.screen, program.screen.video.initial_cursor_shape);
  WritePrompt(program.console, "Enter a bulletin number:");
  const int source = ReadNumber(program.console, 26, kStatusLine);
  BlankStatusLine(program.console);
  int target = 0;
  const bool source_taken = IsSlotNumber(source) && !program.table.IsFree(source);
  if (source_taken) {
    WritePrompt(program.console, "Move to number:");
    target = ReadNumber(program.console, 17, kStatusLine);
    SetCursorShape(program.screen, kHiddenCursorShape);
    BlankStatusLine(program.console);
  }

  OperationUnit unit(program);
  if (source_taken && IsSlotNumber(target)) {
    if (program.table.IsFree(target)) {
      // The bulletin simply goes there. Exchanging the two slots gives the same table, and files
      // that a free target still holds go to the source's number instead of being copied over.
      ExchangeSlots(program, target, source);
    } else {
      InsertAt(program, source, target);
    }
    unit.EndCommands();
    RedrawSlotList(program.console, program.table);
  }
  SaveBulletinTable(program);
  unit.Finish();
  SetCursorShape(program.screen, kHiddenCursorShape);
}

}  // namespace kesmor
