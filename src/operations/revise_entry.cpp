#include "board/bulletin_file_name.h"
#include "operations/bulletin_entry.h"
#include "operations/bulletin_headers.h"
#include "operations/operation_unit.h"
#include "operations/operations.h"
#include "operations/program.h"
#include "panel/slot_list.h"
#include "panel/status_line.h"
#include "platform/command_processor.h"
#include "platform/commands.h"
#include "screen/direct_video.h"

namespace kesmor {
namespace {

constexpr char kDescriptionPrompt[] = "Enter the bulletin option (ENTER to skip):";
constexpr char kPlainPrompt[] = "Enter NON ANSI bulletin file name (ENTER to skip):";
constexpr char kAnsiPrompt[] = "Enter ANSI bulletin file name (ENTER to SKIP):";

}  // namespace

void ReviseEntry(Program& program) {
  EntryState& entry = program.entry;
  OperationUnit unit(program);
  const int n = ReadSlotNumber(program);
  BlankStatusLine(program.console);
  if (IsSlotNumber(n) && !program.table.IsFree(n)) {
    entry.input_line = ReadAnswer(program.console, kDescriptionPrompt, 44);
    if (!entry.input_line.empty()) program.table.SetSlot(n, entry.input_line);
    entry.input_line = ReadAnswer(program.console, kPlainPrompt, 53);
    const std::string& plain = entry.input_line;
    bool new_ansi = false;
    if (program.config.ansi_files) {
      entry.ansi_input_line = ReadAnswer(program.console, kAnsiPrompt, 48);
      new_ansi = !entry.ansi_input_line.empty();
    }
    const std::string& ansi = entry.ansi_input_line;
    // A name that opens no file refuses the whole revision before anything is copied.
    if ((!plain.empty() && !program.board.CanRead(plain)) ||
        (new_ansi && !program.board.CanRead(ansi))) {
      unit.Fail();
    } else {
      if (!plain.empty()) {
        entry.slot_number_text = SlotNumberText(n);
        program.commands.Run(CopyCommand(plain, BulletinFileName(n, BulletinKind::kPlain)));
        PrependBulletinHeaders(program, n, kPlainFileOnly);
      }
      if (new_ansi) {
        entry.slot_number_text = SlotNumberText(n);
        program.commands.Run(CopyCommand(ansi, BulletinFileName(n, BulletinKind::kAnsi)));
        PrependBulletinHeaders(program, n, kAnsiFileOnly);
      }
    }
    if (unit.EndCommands()) RedrawDescription(program.console, program.table, n);
  }
  SaveBulletinTable(program);
  unit.Finish();
  SetCursorShape(program.screen, kHiddenCursorShape);
}

}  // namespace kesmor
