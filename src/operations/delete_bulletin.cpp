#include "board/bulletin_file_name.h"
#include "operations/bulletin_entry.h"
#include "operations/operation_unit.h"
#include "operations/operations.h"
#include "platform/command_processor.h"
#include "platform/commands.h"
#include "screen/direct_video.h"
#include "shell/main_screen.h"
#include "shell/program.h"

namespace kesmor {
namespace {

constexpr char kQuestion[] = "Are you sure? Y/N";

}  // namespace

void DeleteBulletin(Program& program) {
  EntryState& entry = program.entry;
  OperationUnit unit(program);
  const int n = ReadSlotNumber(program);
  SetCursorShape(program.screen, kHiddenCursorShape);
  BlankStatusLine(program);
  if (IsSlotNumber(n)) {
    WritePrompt(program, kQuestion);
    const uint8_t key = ReadYesOrNo(program);
    entry.input_line = std::string(1, static_cast<char>(key));
    BlankStatusLine(program);
    if (key == 'y' || key == 'Y') {
      entry.slot_number_text = SlotNumberText(n);
      program.commands.Run(DeleteCommand(BulletinFileName(n, BulletinKind::kPlain)));
      if (program.config.ansi_files) {
        program.commands.Run(DeleteCommand(BulletinFileName(n, BulletinKind::kAnsi)));
      }
      program.table.SetSlot(n, kEmptySlotMarker);
      if (unit.EndCommands()) RedrawDescription(program, n);
    }
  }
  SaveBulletinTable(program);
  unit.Finish();
  SetCursorShape(program.screen, kHiddenCursorShape);
}

}  // namespace kesmor
