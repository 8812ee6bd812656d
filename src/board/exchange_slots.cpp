/*
 * Swaps two slots' descriptions in the table and their files on disk. Two distinct slots that both
 * hold files trade them pair by pair; otherwise the files move through the work files, and the
 * table is updated between those moves.
 */
#include "board/exchange_slots.h"

#include <string>

#include "board/board_session.h"
#include "board/slot_files.h"

namespace kesmor {

namespace {

// The files under two names trade places: in one step where both are there and the file system
// can, else through the work file `parked`.
void ExchangeFiles(BoardSession& session, const std::string& x, const std::string& y,
                   const std::string& parked) {
  if (session.work.Exchange(x, y)) return;
  // Whatever already lies under the work name is set aside before x moves onto it; x's name is
  // then free for y, and y's for the parked file.
  session.work.KeepAndReturn(parked);
  session.work.MoveFile(x, parked);
  session.work.MoveFile(y, x);
  session.work.MoveFile(parked, y);
}

}  // namespace

void ExchangeSlots(BoardSession& session, int a, int b) {
  BulletinTable& table = session.table;
  // Both answers are taken before the first move, since moving files changes what a slot holds.
  const bool a_holds_files = HoldsFiles(session, a);
  const bool b_holds_files = HoldsFiles(session, b);
  const std::string saved = table.slot(a);
  if (a_holds_files && b_holds_files && a != b) {
    const BulletinFiles first = SlotFiles(a);
    const BulletinFiles second = SlotFiles(b);
    const BulletinFiles parked = ParkedFiles();
    ExchangeFiles(session, first.plain, second.plain, parked.plain);
    if (session.config.ansi_files) ExchangeFiles(session, first.ansi, second.ansi, parked.ansi);
    table.SetSlot(a, table.slot(b));
    table.SetSlot(b, saved);
    return;
  }
  if (a_holds_files) {
    KeepParkedFiles(session);
    MoveFiles(session, SlotFiles(a), ParkedFiles());
  }
  table.SetSlot(a, table.slot(b));
  if (b_holds_files) MoveFiles(session, SlotFiles(b), SlotFiles(a));
  table.SetSlot(b, saved);
  if (a_holds_files) MoveFiles(session, ParkedFiles(), SlotFiles(b));
}

}  // namespace kesmor
