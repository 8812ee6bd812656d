#include "board/slot_files.h"

#include "base/board_names.h"
#include "board/board_session.h"
#include "store/board_work.h"

namespace kesmor {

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

}  // namespace kesmor
