// The slots' files moved: shifted one slot on, parked in the work files, exchanged in a step.
#include "board/slot_files.h"

#include <string>

#include "base/board_names.h"
#include "board/board_session.h"
#include "store/board_work.h"

namespace kesmor {
namespace {

// The files under two names trade places: in one step where both are there and the file system
// can, else through the work file `parked`.
void ExchangeFiles(BoardSession& session, const std::string& x, const std::string& y,
                   const std::string& parked) {
  if (session.work.Exchange(x, y)) return;
  session.work.KeepAndReturn(parked);
  session.work.MoveFile(x, parked);
  session.work.MoveFile(y, x);
  session.work.MoveFile(parked, y);
}

}  // namespace

BulletinFiles SlotFiles(int n) {
  return {BulletinFileName(n, BulletinKind::kPlain), BulletinFileName(n, BulletinKind::kAnsi)};
}

BulletinFiles ParkedFiles() { return {kParkedPlainFileName, kParkedAnsiFileName}; }

void KeepParkedFiles(BoardSession& session) {
  const BulletinFiles parked = ParkedFiles();
  session.work.KeepAndReturn(parked.plain);
  if (session.config.ansi_files) session.work.KeepAndReturn(parked.ansi);
}

bool HoldsFiles(const BoardSession& session, int n) {
  if (!session.table.IsFree(n)) return true;
  const BulletinFiles files = SlotFiles(n);
  // Anything under the name counts: a file that cannot be read must still not be copied over.
  return session.board.Exists(files.plain) ||
         (session.config.ansi_files && session.board.Exists(files.ansi));
}

void MoveFiles(BoardSession& session, const BulletinFiles& from, const BulletinFiles& to) {
  session.work.MoveFile(from.plain, to.plain);
  if (session.config.ansi_files) session.work.MoveFile(from.ansi, to.ansi);
}

void ShiftSlot(BoardSession& session, int from, int to) {
  const bool holds_files = HoldsFiles(session, from);
  session.table.SetSlot(to, session.table.slot(from));
  if (holds_files) MoveFiles(session, SlotFiles(from), SlotFiles(to));
}

void ExchangeSlots(BoardSession& session, int a, int b) {
  BulletinTable& table = session.table;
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
