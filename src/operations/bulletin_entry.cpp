/*
 * Asks the status line questions that begin an entry operation and returns the answers without
 * changing the board.
 */
#include "operations/bulletin_entry.h"

#include "operations/program.h"
#include "operations/questions.h"
#include "panel/status_line.h"

namespace kesmor {

// The number is not range-checked here: callers test it with IsSlotNumber before looking up the
// slot, and blank the status line themselves.
int ReadSlotNumber(Program& program) {
  ShowCursor(program);
  return AskNumber(program, question::kSlotNumber);
}

NewBulletin AskNewBulletin(Program& program, const Question& plain_file) {
  NewBulletin bulletin;
  bulletin.description = ReadAnswer(program.console, question::kDescription);
  bulletin.plain = ReadAnswer(program.console, plain_file);
  if (program.session.config.ansi_files) {
    bulletin.ansi = ReadAnswer(program.console, question::kAnsiFile);
    if (bulletin.ansi.empty()) bulletin.ansi = bulletin.plain;
  }
  return bulletin;
}

}  // namespace kesmor
