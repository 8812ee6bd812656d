#include "board/menu_files.h"

#include <string_view>
#include <vector>

#include "base/program_end.h"
#include "board/ansi_menu.h"
#include "board/plain_menu.h"

namespace kesmor {
namespace {

struct MenuFilePlaces {
  FailurePlace create;
  PlaceSeries write;
  FailurePlace flush;
  FailurePlace close;
};

constexpr MenuFilePlaces kPlainMenuPlaces{
    Place(part::kPlainMenu, step::kCreate), PlaceSeries(part::kPlainMenu, step::kWrite),
    Place(part::kPlainMenu, step::kFlush), Place(part::kPlainMenu, step::kClose)};
constexpr MenuFilePlaces kAnsiMenuPlaces{
    Place(part::kAnsiMenu, step::kCreate), PlaceSeries(part::kAnsiMenu, step::kWrite),
    Place(part::kAnsiMenu, step::kFlush), Place(part::kAnsiMenu, step::kClose)};

// The file takes the old one's place only at the flush, so a failure on the way leaves the old
// menu whole for the callers.
void WriteMenuFile(const BoardDirectory& board, std::string_view name,
                   const std::vector<std::string>& lines, const MenuFilePlaces& places,
                   BoardWork* work) {
  DosTextFile file;
  CheckIo(file.Create(board, name), places.create);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    CheckIo(file.WriteLine(lines[i]), places.write.at(static_cast<int>(i + 1)));
  }
  CheckIo(work != nullptr ? work->Flush(file) : file.Flush(), places.flush);
  CheckIo(file.Close(), places.close);
}

}  // namespace

void WriteMenuFiles(const BoardDirectory& board, const Configuration& config,
                    const BulletinTable& table, BoardWork* work) {
  WriteMenuFile(board, kPlainMenuFileName, PlainMenuLines(config, table), kPlainMenuPlaces, work);
  if (config.ansi_files) {
    WriteMenuFile(board, kAnsiMenuFileName, AnsiMenuLines(config, table), kAnsiMenuPlaces, work);
  }
}

}  // namespace kesmor
