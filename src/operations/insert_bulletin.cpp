#include "operations/bulletin_entry.h"
#include "operations/operation_unit.h"
#include "operations/operations.h"
#include "operations/program.h"
#include "operations/questions.h"
#include "panel/status_line.h"

namespace kesmor {

void InsertBulletin(Program& program) {
  const int n = ReadSlotNumber(program);
  BlankStatusLine(program.console);
  NewBulletin bulletin;
  // Every answer is read before the session checks the files and anything moves.
  if (IsSlotNumber(n) && program.session.table.IsFree(kSlotCount)) {
    bulletin = AskNewBulletin(program, question::kInsertPlainFile);
  }
  // Unlike the others, Insert hides the cursor before its save: a save that fails ends the program
  // with the cursor as it stands, and after a failed Insert it has always stood hidden.
  program.session.work.Describe(KeyForm('I', {n}));
  program.session.Insert(
      n, bulletin, KeysEnding(program, Redraw::kSlotListIfDone, 0, CursorAtEnd::kHiddenBeforeSave));
}

}  // namespace kesmor
