/*
 * Names the files behind a slot and moves them between slots through file commands. ANSI files
 * take part only where the configuration has them switched on.
 */
#include "operations/slot_files.h"

#include <vector>

#include "board/bulletin_file_name.h"
#include "operations/program.h"
#include "store/command_processor.h"
#include "store/commands.h"

namespace kesmor {

BulletinFiles SlotFiles(int n) {
  return {BulletinFileName(n, BulletinKind::kPlain), BulletinFileName(n, BulletinKind::kAnsi)};
}

BulletinFiles ParkedFiles() { return {"TEMP.BBS", "TEMP.CLR"}; }

// Clears the parked names before files are parked there; what lay under them is kept for later.
void SetAsideParkedFiles(Program& program) {
  const BulletinFiles parked = ParkedFiles();
  program.commands.SetAside(parked.plain);
  if (program.config.ansi_files) program.commands.SetAside(parked.ansi);
}

// An occupied slot answers true without a look at the disk. A slot free in the table still counts
// when a file lies under its name.
bool HoldsFiles(const Program& program, int n) {
  if (!program.table.IsFree(n)) return true;
  const BulletinFiles files = SlotFiles(n);
  // Anything under the name counts: a file that cannot be read must still not be copied over.
  return program.board.Exists(files.plain) ||
         (program.config.ansi_files && program.board.Exists(files.ansi));
}

// Both copies are queued ahead of both deletes, so the sequence reaches no delete until each kind
// has had its copy. Without ANSI files this is the same pair of commands as MoveFilesKindByKind.
void MoveFilesCopiesFirst(Program& program, const BulletinFiles& from, const BulletinFiles& to) {
  std::vector<Command> commands = {CopyCommand(from.plain, to.plain)};
  if (program.config.ansi_files) commands.push_back(CopyCommand(from.ansi, to.ansi));
  commands.push_back(DeleteCommand(from.plain));
  if (program.config.ansi_files) commands.push_back(DeleteCommand(from.ansi));
  program.commands.RunSequence(commands);
}

void MoveFilesKindByKind(Program& program, const BulletinFiles& from, const BulletinFiles& to) {
  std::vector<Command> commands = {CopyCommand(from.plain, to.plain), DeleteCommand(from.plain)};
  if (program.config.ansi_files) {
    commands.push_back(CopyCommand(from.ansi, to.ansi));
    commands.push_back(DeleteCommand(from.ansi));
  }
  program.commands.RunSequence(commands);
}

// Copies the table entry and moves the files, but leaves the entry of `from` in place; the caller
// has to fill or free it.
void ShiftSlot(Program& program, int from, int to) {
  const bool holds_files = HoldsFiles(program, from);
  program.table.SetSlot(to, program.table.slot(from));
  if (holds_files) MoveFilesKindByKind(program, SlotFiles(from), SlotFiles(to));
}

}  // namespace kesmor
