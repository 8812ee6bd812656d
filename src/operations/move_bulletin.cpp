/*
 * Runs the Move key: reads a source slot, asks for a target only if the source holds a bulletin,
 * and passes both to the session.
 */
#include "operations/operation_unit.h"
#include "operations/operations.h"
#include "operations/program.h"
#include "operations/questions.h"
#include "panel/status_line.h"

namespace kesmor {

void MoveBulletin(Program& program) {
  ShowCursor(program);
  const int source = AskNumber(program, question::kFirstNumber);
  BlankStatusLine(program.console);
  // Stays 0 when the second question is skipped; Move is still called, and the cursor is then
  // hidden only after it.
  int target = 0;
  if (IsSlotNumber(source) && !program.session.table.IsFree(source)) {
    target = AskNumber(program, question::kMoveTo);
    HideCursor(program);
    BlankStatusLine(program.console);
  }
  program.session.work.Describe(KeyForm('M', {source, target}));
  program.session.Move(source, target, KeysEnding(program, Redraw::kSlotList));
  HideCursor(program);
}

}  // namespace kesmor
