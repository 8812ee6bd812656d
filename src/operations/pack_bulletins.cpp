#include "operations/exchange_slots.h"
#include "operations/operation_unit.h"
#include "operations/operations.h"
#include "operations/program.h"

namespace kesmor {

void PackBulletins(Program& program) {
  const BulletinTable& table = program.table;
  OperationUnit unit(program);
  int filling = 1;   // the slot being filled
  int searched = 1;  // the slot last searched for a bulletin to move into it
  do {
    if (table.IsFree(filling)) {
      bool found = false;
      do {
        searched = filling > searched ? filling : searched + 1;
        found = !table.IsFree(searched);
      } while (searched != kSlotCount && !found);
      if (found) {
        // The free slot takes the bulletin; files it may still hold go to the bulletin's old
        // number rather than being copied over.
        ExchangeSlots(program, filling, searched);
        ++filling;
      }
    } else {
      ++filling;
    }
  } while (searched != kSlotCount && filling != kSlotCount);
  unit.End(CursorAtEnd::kUntouched, Redraw::kSlotList);
}

}  // namespace kesmor
