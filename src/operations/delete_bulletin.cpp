#include "board/bulletin_file_name.h"
#include "operations/bulletin_entry.h"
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

constexpr char kQuestion[] = "Are you sure? Y/N";

}  // namespace

void DeleteBulletin(Program& program) {
  EntryState& entry = program.entry;
  OperationUnit unit(program);
  const int n = ReadSlotNumber(program);
  SetCursorShape(program.screen, kHiddenCursorShape);
  BlankStatusLine(program.console);
  if (IsSlotNumber(n)) {
    WritePrompt(program.console, kQuestion);
    const uint8_t key = ReadYesOrNo(program.console);
    entry.input_line = std::string(1, static_cast<char>(key));
    BlankStatusLine(program.console);
    if (key == 'y' || key == 'Y') {
      entry.slot_number_text = SlotNumberText(n);
      program.commands.Run(DeleteCommand(BulletinFileName(n, BulletinKind::kPlain)));
      if (program.config.ansi_files) {
        program.commands.Run(DeleteCommand(BulletinFileName(n, BulletinKind::kAnsi)));
      }
      program.table.SetSlot(n, kEmptySlotMarker);
      if (unit.EndCommands()) RedrawDescription(program.console, program.table, n);
    }
  }
  SaveBulletinTable(program);
  unit.Finish();
  SetCursorShape(program.screen, kHiddenCursorShape);
}

}  // namespace kesmor
