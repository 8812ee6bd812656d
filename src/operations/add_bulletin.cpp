#include "operations/bulletin_entry.h"
#include "operations/operation_unit.h"
#include "operations/operations.h"
#include "operations/program.h"
#include "operations/questions.h"
#include "panel/status_line.h"

namespace kesmor {

void AddBulletin(Program& program) {
  OperationUnit unit(program);
  const int n = ReadSlotNumber(program);
  BlankStatusLine(program.console);
  Redraw redraw = Redraw::kNothing;
  if (IsSlotNumber(n) && program.table.IsFree(n)) {
    const NewBulletin bulletin = AskNewBulletin(program, question::kAddPlainFile);
    StoreNewDescription(program, n, bulletin.description);
    // A name that opens no file refuses the bulletin before anything is copied.
    if (InstallSourcesReadable(program, bulletin.plain, bulletin.ansi)) {
      InstallBulletin(program, n, bulletin.plain, bulletin.ansi);
    } else {
      unit.Fail();
    }
    redraw = Redraw::kDescriptionIfDone;
  }
  unit.End(CursorAtEnd::kHiddenAfterSave, redraw, n);
}

}  // namespace kesmor
