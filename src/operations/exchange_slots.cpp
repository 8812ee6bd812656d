/*
 * Swaps two slots' descriptions and files, parking a's files while b's move in.
 */
#include "operations/exchange_slots.h"

#include <string>

#include "operations/program.h"
#include "operations/slot_files.h"

namespace kesmor {

void ExchangeSlots(Program& program, int a, int b) {
  BulletinTable& table = program.table;
  // Both answers are taken before anything changes, because the steps below alter the table and
  // the files.
  const bool a_holds_files = HoldsFiles(program, a);
  const bool b_holds_files = HoldsFiles(program, b);
  // A copy, since SetSlot overwrites a's text before b receives it.
  const std::string saved = table.slot(a);
  if (a_holds_files) {
    SetAsideParkedFiles(program);
    MoveFilesCopiesFirst(program, SlotFiles(a), ParkedFiles());
  }
  table.SetSlot(a, table.slot(b));
  if (b_holds_files) MoveFilesCopiesFirst(program, SlotFiles(b), SlotFiles(a));
  table.SetSlot(b, saved);
  if (a_holds_files) MoveFilesCopiesFirst(program, ParkedFiles(), SlotFiles(b));
}

}  // namespace kesmor
