#include "operations/bulletin_entry.h"
#include "operations/operation_unit.h"
#include "operations/operations.h"
#include "shell/main_screen.h"
#include "shell/program.h"

namespace kesmor {
namespace {

constexpr char kDescriptionPrompt[] = "Enter the bulletin option:";
constexpr char kPlainPrompt[] = "Enter NON ANSI bulletin file name:";
constexpr char kAnsiPrompt[] = "Enter ANSI bulletin file name, ENTER to use same file:";

}  // namespace

void AddBulletin(Program& program) {
  EntryState& entry = program.entry;
  OperationUnit unit(program);
  const int n = ReadSlotNumber(program);
  BlankStatusLine(program);
  if (IsSlotNumber(n) && program.table.IsFree(n)) {
    entry.input_line = ReadAnswer(program, kDescriptionPrompt, 28);
    StoreNewDescription(program, n, entry.input_line);
    entry.input_line = ReadAnswer(program, kPlainPrompt, 36);
    if (program.config.ansi_files) {
      entry.ansi_input_line = ReadAnswer(program, kAnsiPrompt, 55);
      if (entry.ansi_input_line.empty()) entry.ansi_input_line = entry.input_line;
    }
    // A name that opens no file refuses the bulletin before anything is copied.
    if (InstallSourcesReadable(program, entry.input_line, entry.ansi_input_line)) {
      InstallBulletin(program, n, entry.input_line, entry.ansi_input_line);
    } else {
      unit.Fail();
    }
    if (unit.EndCommands()) RedrawDescription(program, n);
  }
  SaveBulletinTable(program);
  unit.Finish();
  SetCursorShape(program, kHiddenCursorShape);
}

}  // namespace kesmor
