/*
 * Swaps two slots using a temporary for each half: the work files for files, a string for the
 * description.
 */
#include "session/exchange_slots.h"

#include <string>

#include "session/board_session.h"
#include "session/slot_files.h"

namespace kesmor {

void ExchangeSlots(BoardSession& session, int a, int b) {
  BulletinTable& table = session.table;
  // Asked before the first move, which empties slot a and would change b's answer when both are
  // one slot.
  const bool a_holds_files = HoldsFiles(session, a);
  const bool b_holds_files = HoldsFiles(session, b);
  const std::string saved = table.slot(a);
  if (a_holds_files) {
    SetAsideParkedFiles(session);
    MoveFiles(session, SlotFiles(a), ParkedFiles());
  }
  table.SetSlot(a, table.slot(b));
  if (b_holds_files) MoveFiles(session, SlotFiles(b), SlotFiles(a));
  table.SetSlot(b, saved);
  if (a_holds_files) MoveFiles(session, ParkedFiles(), SlotFiles(b));
}

}  // namespace kesmor
