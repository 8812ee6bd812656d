#include "board/bulletin_file_name.h"
#include "operations/bulletin_entry.h"
#include "operations/bulletin_headers.h"
#include "operations/operation_unit.h"
#include "operations/operations.h"
#include "operations/program.h"
#include "operations/questions.h"
#include "panel/status_line.h"
#include "store/command_processor.h"
#include "store/commands.h"

namespace kesmor {
void ReviseEntry(Program& program) {
  OperationUnit unit(program);
  const int n = ReadSlotNumber(program);
  BlankStatusLine(program.console);
  Redraw redraw = Redraw::kNothing;
  if (IsSlotNumber(n) && !program.table.IsFree(n)) {
    const std::string description = ReadAnswer(program.console, question::kReviseDescription);
    if (!description.empty()) program.table.SetSlot(n, description);
    const std::string plain = ReadAnswer(program.console, question::kRevisePlainFile);
    std::string ansi;
    if (program.config.ansi_files) ansi = ReadAnswer(program.console, question::kReviseAnsiFile);
    const bool new_ansi = !ansi.empty();
    // A name that opens no file refuses the whole revision before anything is copied.
    if ((!plain.empty() && !program.board.CanRead(plain)) ||
        (new_ansi && !program.board.CanRead(ansi))) {
      unit.Fail();
    } else {
      if (!plain.empty()) {
        const bool written = CopyInBulletin(program, n, BulletinKind::kPlain, plain,
                                            HeaderInOnePass(program, n, plain));
        FinishHeader(program, n, BulletinKind::kPlain, written);
      }
      if (new_ansi) {
        const bool written = CopyInBulletin(program, n, BulletinKind::kAnsi, ansi,
                                            HeaderInOnePass(program, n, ansi));
        FinishHeader(program, n, BulletinKind::kAnsi, written);
      }
    }
    redraw = Redraw::kDescriptionIfDone;
  }
  unit.End(CursorAtEnd::kHiddenAfterSave, redraw, n);
}

}  // namespace kesmor
