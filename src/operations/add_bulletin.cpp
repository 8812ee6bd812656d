/*
 * Runs the Add key: reads a slot number, asks for the bulletin's details if that slot is free, and
 * hands both to the session.
 */
#include "operations/bulletin_entry.h"
#include "operations/operation_unit.h"
#include "operations/operations.h"
#include "operations/program.h"
#include "operations/questions.h"
#include "panel/status_line.h"

namespace kesmor {

void AddBulletin(Program& program) {
  const int n = ReadSlotNumber(program);
  BlankStatusLine(program.console);
  NewBulletin bulletin;
  // A bad number or a taken slot skips the questions, yet Add still runs, with an empty bulletin.
  if (IsSlotNumber(n) && program.session.table.IsFree(n)) {
    bulletin = AskNewBulletin(program, question::kAddPlainFile);
  }
  program.session.work.Describe(KeyForm('A', {n}));
  program.session.Add(n, bulletin, KeysEnding(program, Redraw::kDescriptionIfDone, n));
  HideCursor(program);
}

}  // namespace kesmor
