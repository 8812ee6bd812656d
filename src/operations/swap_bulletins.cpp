/*
 * Asks for two bulletin numbers and gives them to the session's Swap as typed, without checking
 * them here.
 */
#include "operations/operation_unit.h"
#include "operations/operations.h"
#include "operations/program.h"
#include "operations/questions.h"
#include "panel/status_line.h"

namespace kesmor {

void SwapBulletins(Program& program) {
  ShowCursor(program);
  const int a = AskNumber(program, question::kFirstNumber);
  BlankStatusLine(program.console);
  // Asked even when the first number is unusable, unlike the second question of MoveBulletin.
  const int b = AskNumber(program, question::kSwapWith);
  HideCursor(program);
  BlankStatusLine(program.console);
  program.session.work.Describe(KeyForm('S', {a, b}));
  program.session.Swap(a, b, KeysEnding(program, Redraw::kSlotList));
  HideCursor(program);
}

}  // namespace kesmor
