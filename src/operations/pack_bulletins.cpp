/*
 * Runs the session's Pack straight away, with no question, so the cursor needs neither showing nor
 * hiding.
 */
#include "operations/operation_unit.h"
#include "operations/operations.h"
#include "operations/program.h"

namespace kesmor {

void PackBulletins(Program& program) {
  program.session.work.Describe(KeyForm('P', {}));
  program.session.Pack(KeysEnding(program, Redraw::kSlotList, 0, CursorAtEnd::kUntouched));
}

}  // namespace kesmor
