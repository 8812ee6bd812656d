#include "operations/slot_files.h"

#include <filesystem>
#include <system_error>

#include "board/bulletin_file_name.h"
#include "platform/command_processor.h"
#include "platform/commands.h"
#include "shell/program.h"

namespace kesmor {
namespace {

bool FileExists(const Program& program, const std::string& name) {
  std::error_code ec;
  // Anything under the name counts: a file that cannot be read must still not be copied over.
  return std::filesystem::symlink_status(program.board.Resolve(name), ec).type() !=
         std::filesystem::file_type::not_found;
}

}  // namespace

BulletinFiles SlotFiles(int n) {
  return {BulletinFileName(n, BulletinKind::kPlain), BulletinFileName(n, BulletinKind::kAnsi)};
}

BulletinFiles ParkedFiles() { return {"TEMP.BBS", "TEMP.CLR"}; }

bool HoldsFiles(const Program& program, int n) {
  if (!program.table.IsFree(n)) return true;
  const BulletinFiles files = SlotFiles(n);
  return FileExists(program, files.plain) ||
         (program.config.ansi_files && FileExists(program, files.ansi));
}

void MoveFiles(Program& program, const BulletinFiles& from, const BulletinFiles& to) {
  const bool ansi = program.config.ansi_files;
  RunCommand(program, CopyCommand(from.plain, to.plain));
  if (ansi) RunCommand(program, CopyCommand(from.ansi, to.ansi));
  RunCommand(program, DeleteCommand(from.plain));
  if (ansi) RunCommand(program, DeleteCommand(from.ansi));
}

void ShiftFiles(Program& program, const BulletinFiles& from, const BulletinFiles& to) {
  RunCommand(program, CopyCommand(from.plain, to.plain));
  RunCommand(program, DeleteCommand(from.plain));
  if (program.config.ansi_files) {
    RunCommand(program, CopyCommand(from.ansi, to.ansi));
    RunCommand(program, DeleteCommand(from.ansi));
  }
}

void ShiftSlot(Program& program, int from, int to) {
  const bool holds_files = HoldsFiles(program, from);
  program.table.SetSlot(to, program.table.slot(from));
  if (holds_files) ShiftFiles(program, SlotFiles(from), SlotFiles(to));
}

}  // namespace kesmor
