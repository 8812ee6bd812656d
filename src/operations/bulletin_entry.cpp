#include "operations/bulletin_entry.h"

#include "board/bulletin_file_name.h"
#include "input/read_number.h"
#include "operations/bulletin_headers.h"
#include "operations/program.h"
#include "panel/status_line.h"
#include "platform/command_processor.h"
#include "platform/commands.h"
#include "screen/direct_video.h"

namespace kesmor {
namespace {

constexpr char kDescriptionPrompt[] = "Enter the bulletin option:";
constexpr char kPlainPrompt[] = "Enter NON ANSI bulletin file name:";
constexpr char kAnsiPrompt[] = "Enter ANSI bulletin file name, ENTER to use same file:";

}  // namespace

int ReadSlotNumber(Program& program) {
  SetCursorShape(program.screen, program.screen.video.initial_cursor_shape);
  WritePrompt(program.console, kNumberPrompt);
  program.entry.current_slot = ReadNumber(program.console, kNumberColumn, kStatusLine);
  return program.entry.current_slot;
}

std::string AskNewBulletin(Program& program, int plain_column) {
  EntryState& entry = program.entry;
  std::string description = ReadAnswer(program.console, kDescriptionPrompt, 28);
  entry.input_line = ReadAnswer(program.console, kPlainPrompt, plain_column);
  if (program.config.ansi_files) {
    entry.ansi_input_line = ReadAnswer(program.console, kAnsiPrompt, 55);
    if (entry.ansi_input_line.empty()) entry.ansi_input_line = entry.input_line;
  }
  return description;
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
  program.entry.slot_number_text = SlotNumberText(n);
  program.commands.Run(CopyCommand(plain, BulletinFileName(n, BulletinKind::kPlain)));
  if (program.config.ansi_files) {
    program.commands.Run(CopyCommand(ansi, BulletinFileName(n, BulletinKind::kAnsi)));
  }
  PrependBulletinHeaders(program, n, plain == ansi ? kBothFiles : kPlainFileOnly);
}

}  // namespace kesmor
