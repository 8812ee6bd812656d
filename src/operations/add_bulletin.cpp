#include "operations/bulletin_entry.h"
#include "operations/operation_unit.h"
#include "operations/operations.h"
#include "operations/program.h"
#include "panel/slot_list.h"
#include "panel/status_line.h"
#include "screen/direct_video.h"

namespace kesmor {

void AddBulletin(Program& program) {
  EntryState& entry = program.entry;
  OperationUnit unit(program);
  const int n = ReadSlotNumber(program);
  BlankStatusLine(program.console);
  if (IsSlotNumber(n) && program.table.IsFree(n)) {
    StoreNewDescription(program, n, AskNewBulletin(program, 36));
    // A name that opens no file refuses the bulletin before anything is copied.
    if (InstallSourcesReadable(program, entry.input_line, entry.ansi_input_line)) {
      InstallBulletin(program, n, entry.input_line, entry.ansi_input_line);
    } else {
      unit.Fail();
    }
    if (unit.EndCommands()) RedrawDescription(program.console, program.table, n);
  }
  SaveBulletinTable(program);
  unit.Finish();
  SetCursorShape(program.screen, kHiddenCursorShape);
}

}  // namespace kesmor
