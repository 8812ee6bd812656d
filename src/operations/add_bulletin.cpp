#include "operations/bulletin_entry.h"
#include "operations/operation_unit.h"
#include "operations/operations.h"
#include "operations/program.h"
#include "panel/slot_list.h"
#include "panel/status_line.h"
#include "screen/direct_video.h"

namespace kesmor {

void AddBulletin(Program& program) {
  OperationUnit unit(program);
  const int n = ReadSlotNumber(program);
  BlankStatusLine(program.console);
  if (IsSlotNumber(n) && program.table.IsFree(n)) {
    const NewBulletin bulletin = AskNewBulletin(program, 36);
    StoreNewDescription(program, n, bulletin.description);
    // A name that opens no file refuses the bulletin before anything is copied.
    if (InstallSourcesReadable(program, bulletin.plain, bulletin.ansi)) {
      InstallBulletin(program, n, bulletin.plain, bulletin.ansi);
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
