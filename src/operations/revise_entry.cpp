/*
 * Asks for a slot and, if it is in use, for new text and file names, then passes the answers to
 * the session's Revise, whose watcher redraws the description. A free or invalid number skips the
 * questions but still reaches Revise, with an untouched Revision.
 */
#include "operations/bulletin_entry.h"
#include "operations/operation_unit.h"
#include "operations/operations.h"
#include "operations/program.h"
#include "operations/questions.h"
#include "panel/status_line.h"

namespace kesmor {

void ReviseEntry(Program& program) {
  const int n = ReadSlotNumber(program);
  BlankStatusLine(program.console);
  Revision revision;
  if (IsSlotNumber(n) && !program.session.table.IsFree(n)) {
    revision.description = ReadAnswer(program.console, question::kReviseDescription);
    revision.plain = ReadAnswer(program.console, question::kRevisePlainFile);
    if (program.session.config.ansi_files) {
      revision.ansi = ReadAnswer(program.console, question::kReviseAnsiFile);
    }
  }
  program.session.work.Describe(KeyForm('R', {n}));
  program.session.Revise(n, revision, KeysEnding(program, Redraw::kDescriptionIfDone, n));
  HideCursor(program);
}

}  // namespace kesmor
