#include "operations/bulletin_entry.h"

#include "board/bulletin_file_name.h"
#include "operations/bulletin_headers.h"
#include "operations/program.h"
#include "operations/questions.h"
#include "panel/status_line.h"
#include "store/command_processor.h"
#include "store/commands.h"

namespace kesmor {

int ReadSlotNumber(Program& program) {
  ShowCursor(program);
  return AskNumber(program, question::kSlotNumber);
}

NewBulletin AskNewBulletin(Program& program, const Question& plain_file) {
  NewBulletin bulletin;
  bulletin.description = ReadAnswer(program.console, question::kDescription);
  bulletin.plain = ReadAnswer(program.console, plain_file);
  if (program.config.ansi_files) {
    bulletin.ansi = ReadAnswer(program.console, question::kAnsiFile);
    if (bulletin.ansi.empty()) bulletin.ansi = bulletin.plain;
  }
  return bulletin;
}

bool IsSlotNumber(int n) { return n >= 1 && n <= kSlotCount; }

void StoreNewDescription(Program& program, int n, std::string_view description) {
  program.table.SetSlot(n, description.empty() ? kEmptySlotMarker : description);
}

bool InstallSourcesReadable(const Program& program, std::string_view plain, std::string_view ansi) {
  if (!program.board.CanRead(plain)) return false;
  return !program.config.ansi_files || ansi == plain || program.board.CanRead(ansi);
}

void InstallBulletin(Program& program, int n, std::string_view plain, std::string_view ansi) {
  // The header goes in with the copy where it can; the commands are told as the copies followed
  // by the header steps, in that order.
  const bool both = plain == ansi;
  const bool ansi_files = program.config.ansi_files;
  const bool one_pass =
      HeaderInOnePass(program, n, plain) && (!ansi_files || HeaderInOnePass(program, n, ansi));
  const bool plain_header = CopyInBulletin(program, n, BulletinKind::kPlain, plain, one_pass);
  bool ansi_header = false;
  if (ansi_files)
    ansi_header = CopyInBulletin(program, n, BulletinKind::kAnsi, ansi, one_pass && both);
  FinishHeader(program, n, BulletinKind::kPlain, plain_header);
  if (both && ansi_files) {
    FinishHeader(program, n, BulletinKind::kAnsi, ansi_header);
  }
}

}  // namespace kesmor
