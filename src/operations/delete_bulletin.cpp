/*
 * Deletes a slot's bulletin after a yes or no question. Each path describes its keys to the
 * session's work before calling the session, and even a declined delete ends in a session call,
 * SaveAsIs.
 */
#include "operations/bulletin_entry.h"
#include "operations/operation_unit.h"
#include "operations/operations.h"
#include "operations/program.h"
#include "operations/questions.h"
#include "panel/status_line.h"

namespace kesmor {

void DeleteBulletin(Program& program) {
  const int n = ReadSlotNumber(program);
  HideCursor(program);
  BlankStatusLine(program.console);
  if (IsSlotNumber(n)) {
    WritePrompt(program.console, question::kConfirmDelete);
    const uint8_t key = ReadYesOrNo(program.console);
    BlankStatusLine(program.console);
    if (key == 'y' || key == 'Y') {
      program.session.work.Describe(KeyForm('D', {n}) + " Y");
      program.session.Delete(n, KeysEnding(program, Redraw::kDescriptionIfDone, n));
    } else {
      program.session.work.Describe(KeyForm('D', {n}) + " N");
      program.session.SaveAsIs(KeysEnding(program, Redraw::kNothing));
    }
  } else {
    program.session.work.Describe(KeyForm('D', {n}));
    // A number that is no slot goes to Delete without a question, and nothing is redrawn for it.
    program.session.Delete(n, KeysEnding(program, Redraw::kNothing));
  }
  HideCursor(program);
}

}  // namespace kesmor
