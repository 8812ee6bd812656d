#include "menus/menu_files.h"

#include <string_view>
#include <vector>

#include "menus/ansi_menu.h"
#include "menus/plain_menu.h"
#include "platform/program_end.h"
#include "shell/program.h"

namespace kesmor {
namespace {

// The file takes the old one's place only at the flush, so a failure on the way leaves the old
// menu whole for the callers.
void WriteMenuFile(Program& program, std::string_view name, const std::vector<std::string>& lines,
                   uint16_t unit) {
  auto place = [unit](uint16_t step) { return FailurePlace{unit, step}; };
  DosTextFile file;
  CheckIo(file.Create(program.board, name, &program.commands), place(step::kCreate));
  for (std::size_t i = 0; i < lines.size(); ++i) {
    CheckIo(file.WriteLine(lines[i]), place(static_cast<uint16_t>(step::kWrite | (i + 1))));
  }
  CheckIo(file.Flush(), place(step::kFlush));
  CheckIo(file.Close(), place(step::kClose));
}

}  // namespace

void WriteMenuFiles(Program& program) {
  WriteMenuFile(program, kPlainMenuFileName, PlainMenuLines(program.config, program.table),
                unit::kPlainMenu);
  if (program.config.ansi_files) {
    WriteMenuFile(program, kAnsiMenuFileName, AnsiMenuLines(program.config, program.table),
                  unit::kAnsiMenu);
  }
  program.data_changed = false;
}

}  // namespace kesmor
