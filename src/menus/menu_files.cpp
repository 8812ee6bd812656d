#include "menus/menu_files.h"

#include <string_view>
#include <vector>

#include "base/program_end.h"
#include "menus/ansi_menu.h"
#include "menus/plain_menu.h"

namespace kesmor {
namespace {

// The file takes the old one's place only at the flush, so a failure on the way leaves the old
// menu whole for the callers.
void WriteMenuFile(const BoardDirectory& board, std::string_view name,
                   const std::vector<std::string>& lines, uint16_t part,
                   ReplaceObserver* observer) {
  auto place = [part](uint16_t step) { return FailurePlace{part, step}; };
  DosTextFile file;
  CheckIo(file.Create(board, name, observer), place(step::kCreate));
  for (std::size_t i = 0; i < lines.size(); ++i) {
    CheckIo(file.WriteLine(lines[i]), place(static_cast<uint16_t>(step::kWrite | (i + 1))));
  }
  CheckIo(file.Flush(), place(step::kFlush));
  CheckIo(file.Close(), place(step::kClose));
}

}  // namespace

void WriteMenuFiles(const BoardDirectory& board, const Configuration& config,
                    const BulletinTable& table, ReplaceObserver* observer) {
  WriteMenuFile(board, kPlainMenuFileName, PlainMenuLines(config, table), part::kPlainMenu,
                observer);
  if (config.ansi_files) {
    WriteMenuFile(board, kAnsiMenuFileName, AnsiMenuLines(config, table), part::kAnsiMenu,
                  observer);
  }
}

}  // namespace kesmor
