#include "input/read_number.h"
#include "operations/bulletin_entry.h"
#include "operations/command_processor.h"
#include "operations/commands.h"
#include "operations/operation_unit.h"
#include "operations/operations.h"
#include "shell/main_screen.h"
#include "shell/program.h"

namespace kesmor {
namespace {

constexpr char kDescriptionPrompt[] = "Enter the bulletin option:";
constexpr char kPlainPrompt[] = "Enter NON ANSI bulletin file name:";
constexpr char kAnsiPrompt[] = "Enter ANSI bulletin file name, ENTER to use same file:";

// Moves slots n to 19 one slot up, descriptions and files; a free slot moves its dots alone.
void MoveSlotsUp(Program& program, int n) {
  for (int i = kSlotCount; i > n; --i) {
    program.table.SetSlot(i, program.table.slot(i - 1));
    if (program.table.IsFree(i - 1)) continue;
    for (BulletinKind kind : {BulletinKind::kPlain, BulletinKind::kAnsi}) {
      if (kind == BulletinKind::kAnsi && !program.config.ansi_files) continue;
      const std::string source = BulletinFileName(i - 1, kind);
      RunCommand(program, CopyCommand(source, BulletinFileName(i, kind)));
      RunCommand(program, DeleteCommand(source));
    }
  }
}

}  // namespace

void InsertBulletin(Program& program) {
  EntryState& entry = program.entry;
  OperationUnit unit(program);
  SetCursorShape(program, program.video.initial_cursor_shape);
  WritePrompt(program, kNumberPrompt);
  entry.current_slot = ReadNumber(program, kNumberColumn, kStatusLine);
  const int n = entry.current_slot;
  BlankStatusLine(program);
  if (IsSlotNumber(n) && program.table.IsFree(kSlotCount)) {
    // Every answer is read and the files checked before anything moves, so a refused name leaves
    // the board as it was.
    const std::string description = ReadAnswer(program, kDescriptionPrompt, 28);
    entry.input_line = ReadAnswer(program, kPlainPrompt, 37);
    if (program.config.ansi_files) {
      entry.ansi_input_line = ReadAnswer(program, kAnsiPrompt, 55);
      if (entry.ansi_input_line.empty()) entry.ansi_input_line = entry.input_line;
    }
    if (InstallSourcesReadable(program, entry.input_line, entry.ansi_input_line)) {
      MoveSlotsUp(program, n);
      StoreNewDescription(program, n, description);
      // The move itself may have taken a named file away (a board file given as the source).
      if (InstallSourcesReadable(program, entry.input_line, entry.ansi_input_line)) {
        InstallBulletin(program, n, entry.input_line, entry.ansi_input_line);
      } else {
        unit.Fail();
      }
    } else {
      unit.Fail();
    }
    if (unit.EndCommands()) RedrawSlotList(program);
  }
  SetCursorShape(program, kHiddenCursorShape);
  SaveBulletinTable(program);
  unit.Finish();
}

}  // namespace kesmor
