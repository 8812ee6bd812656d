#include <string_view>

#include "board/bulletin_file_name.h"
#include "operations/bulletin_entry.h"
#include "operations/operation_unit.h"
#include "operations/operations.h"
#include "operations/program.h"
#include "operations/questions.h"
#include "operations/slot_files.h"
#include "panel/status_line.h"
#include "store/command_processor.h"
#include "store/commands.h"

namespace kesmor {
namespace {

// Moves slots n to 19 one slot up, descriptions and files. A free slot moves its dots alone,
// unless files were left under it: those travel with it, so no copy lands on them.
void MoveSlotsUp(Program& program, int n) {
  for (int i = kSlotCount; i > n; --i) ShiftSlot(program, i - 1, i);
}

// True when the name is one of the bulletin files of slots n to 20, which the move shifts: the
// operator named it as it is now, but it would be read after the move.
bool NamesAShiftedFile(const Program& program, std::string_view name, int n) {
  for (int k = n; k <= kSlotCount; ++k) {
    for (BulletinKind kind : {BulletinKind::kPlain, BulletinKind::kAnsi}) {
      if (kind == BulletinKind::kAnsi && !program.config.ansi_files) continue;  // they stay put
      if (program.board.SameFile(name, BulletinFileName(k, kind))) return true;
    }
  }
  return false;
}

}  // namespace

void InsertBulletin(Program& program) {
  OperationUnit unit(program);
  const int n = ReadSlotNumber(program);
  BlankStatusLine(program.console);
  Redraw redraw = Redraw::kNothing;
  if (IsSlotNumber(n) && program.table.IsFree(kSlotCount)) {
    // Every answer is read and the files checked before anything moves, so a refused name leaves
    // the board as it was. A name among the files the move shifts is refused too: it would be
    // read only after the move had put another bulletin, or nothing, in its place.
    const NewBulletin bulletin = AskNewBulletin(program, question::kInsertPlainFile);
    const bool ansi = program.config.ansi_files;
    if (InstallSourcesReadable(program, bulletin.plain, bulletin.ansi) &&
        !NamesAShiftedFile(program, bulletin.plain, n) &&
        !(ansi && NamesAShiftedFile(program, bulletin.ansi, n))) {
      // Files left under the free slot 20 have no slot to go to: they leave with the unit, and
      // come back if it is put back.
      const BulletinFiles last = SlotFiles(kSlotCount);
      program.commands.KeepAside(last.plain);
      if (ansi) program.commands.KeepAside(last.ansi);
      MoveSlotsUp(program, n);
      StoreNewDescription(program, n, bulletin.description);
      InstallBulletin(program, n, bulletin.plain, bulletin.ansi);
    } else {
      unit.Fail();
    }
    redraw = Redraw::kSlotListIfDone;
  }
  // Unlike the others, Insert hides the cursor before its save: a save that fails ends the program
  // with the cursor as it stands, and after a failed Insert it has always stood hidden.
  unit.End(CursorAtEnd::kHiddenBeforeSave, redraw);
}

}  // namespace kesmor
