/*
 * Names the pair of files behind a slot or the parking place, and moves such pairs as command
 * sequences. The ANSI file takes part only while the configuration has ANSI files on, so with the
 * setting off an existing one stays where it is.
 */
#include "session/slot_files.h"

#include <vector>

#include "base/board_names.h"
#include "session/board_session.h"
#include "store/command_processor.h"
#include "store/commands.h"

namespace kesmor {

BulletinFiles SlotFiles(int n) {
  return {BulletinFileName(n, BulletinKind::kPlain), BulletinFileName(n, BulletinKind::kAnsi)};
}

BulletinFiles ParkedFiles() { return {kParkedPlainFileName, kParkedAnsiFileName}; }

void SetAsideParkedFiles(BoardSession& session) {
  const BulletinFiles parked = ParkedFiles();
  session.commands.SetAside(parked.plain);
  if (session.config.ansi_files) session.commands.SetAside(parked.ansi);
}

bool HoldsFiles(const BoardSession& session, int n) {
  if (!session.table.IsFree(n)) return true;
  const BulletinFiles files = SlotFiles(n);
  // Anything under the name counts: a file that cannot be read must still not be copied over.
  return session.board.Exists(files.plain) ||
         (session.config.ansi_files && session.board.Exists(files.ansi));
}

// Both copies come before the first delete, so no source is removed until both kinds have been
// copied.
void MoveFilesCopiesFirst(BoardSession& session, const BulletinFiles& from,
                          const BulletinFiles& to) {
  std::vector<Command> commands = {CopyCommand(from.plain, to.plain)};
  if (session.config.ansi_files) commands.push_back(CopyCommand(from.ansi, to.ansi));
  commands.push_back(DeleteCommand(from.plain));
  if (session.config.ansi_files) commands.push_back(DeleteCommand(from.ansi));
  session.commands.RunSequence(commands);
}

void MoveFilesKindByKind(BoardSession& session, const BulletinFiles& from,
                         const BulletinFiles& to) {
  std::vector<Command> commands = {CopyCommand(from.plain, to.plain), DeleteCommand(from.plain)};
  if (session.config.ansi_files) {
    commands.push_back(CopyCommand(from.ansi, to.ansi));
    commands.push_back(DeleteCommand(from.ansi));
  }
  session.commands.RunSequence(commands);
}

// Slot `from` keeps its description, and whatever `to` held is replaced, so shifts must run
// towards the gap: to close slot 3, 4 goes to 3 before 5 goes to 4.
void ShiftSlot(BoardSession& session, int from, int to) {
  const bool holds_files = HoldsFiles(session, from);
  session.table.SetSlot(to, session.table.slot(from));
  if (holds_files) MoveFilesKindByKind(session, SlotFiles(from), SlotFiles(to));
}

}  // namespace kesmor
