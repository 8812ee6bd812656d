#include "board/bulletin_file_name.h"
#include "operations/bulletin_entry.h"
#include "operations/operation_unit.h"
#include "operations/operations.h"
#include "operations/program.h"
#include "operations/questions.h"
#include "panel/status_line.h"
#include "store/command_processor.h"
#include "store/commands.h"

namespace kesmor {

void DeleteBulletin(Program& program) {
  OperationUnit unit(program);
  const int n = ReadSlotNumber(program);
  HideCursor(program);
  BlankStatusLine(program.console);
  Redraw redraw = Redraw::kNothing;
  if (IsSlotNumber(n)) {
    WritePrompt(program.console, question::kConfirmDelete);
    const uint8_t key = ReadYesOrNo(program.console);
    BlankStatusLine(program.console);
    if (key == 'y' || key == 'Y') {
      program.commands.Run(DeleteCommand(BulletinFileName(n, BulletinKind::kPlain)));
      if (program.config.ansi_files) {
        program.commands.Run(DeleteCommand(BulletinFileName(n, BulletinKind::kAnsi)));
      }
      program.table.SetSlot(n, kEmptySlotMarker);
      redraw = Redraw::kDescriptionIfDone;
    }
  }
  unit.End(CursorAtEnd::kHiddenAfterSave, redraw, n);
}

}  // namespace kesmor
