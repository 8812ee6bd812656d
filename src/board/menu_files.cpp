// The plain and the ANSI menu, line by line from the table and the settings, and their writing.
#include "board/menu_files.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "base/program_end.h"

namespace kesmor {
namespace {

// No line of a menu file is longer than this.
constexpr std::size_t kMenuLineLength = 255;

// A menu file line: the pieces joined left to right, keeping only the first 255 bytes when they
// add up to more.
template <typename... Pieces>
std::string MenuLine(const Pieces&... pieces) {
  std::string line;
  (line.append(std::string_view(pieces)), ...);
  if (line.size() > kMenuLineLength) line.resize(kMenuLineLength);
  return line;
}

// A menu row number right-aligned in two columns: " 1" to " 9", then "10" and up.
std::string MenuRowNumber(int n) { return (n < 10 ? " " : "") + std::to_string(n); }

std::string Spaces(std::size_t count) { return std::string(count, ' '); }

// Code page 437 box characters.
constexpr char kVertical[] = "\xB3";     // │
constexpr char kTopLeft[] = "\xD5";      // ╒
constexpr char kTopRight[] = "\xB8";     // ╕
constexpr char kBottomLeft[] = "\xD4";   // ╘
constexpr char kBottomRight[] = "\xBE";  // ╛
constexpr char kTeeUp[] = "\xCF";        // ╧
// Bytes 2 and 3 head every display file of the board; the form feed clears the caller's screen.
constexpr char kPlainClearScreen[] = "\x02\x03\x0C";

std::string Bar(std::size_t length) { return std::string(length, '\xCD'); }  // ═

std::vector<std::string> FramedLines(const Configuration& config, const BulletinTable& table) {
  std::vector<std::string> lines;
  lines.push_back(MenuLine(kPlainClearScreen));
  lines.push_back(MenuLine(Spaces(23), kTopLeft, Bar(30), kTopRight));
  lines.push_back(MenuLine(Spaces(23), kVertical, config.menu_title, kVertical));
  lines.push_back(MenuLine("  ", kTopLeft, Bar(20), kTeeUp, Bar(30), kTeeUp, Bar(21), kTopRight));
  for (int r = 1; r <= 10; ++r) {
    lines.push_back(MenuLine("  ", kVertical, MenuRowNumber(r), ") ", table.slot(r), "    ",
                             MenuRowNumber(r + 10), ") ", table.slot(r + 10), " ", kVertical));
  }
  lines.push_back(MenuLine("  ", kBottomLeft, Bar(73), kBottomRight));
  return lines;
}

std::vector<std::string> UnframedLines(const Configuration& config, const BulletinTable& table) {
  std::vector<std::string> lines;
  lines.push_back(MenuLine(kPlainClearScreen));
  lines.push_back("");
  lines.push_back(MenuLine(Spaces(24), config.menu_title));
  lines.push_back("");
  for (int r = 1; r <= 10; ++r) {
    lines.push_back(MenuLine("   ", MenuRowNumber(r), ") ", table.slot(r), "    ",
                             MenuRowNumber(r + 10), ") ", table.slot(r + 10), "  "));
  }
  lines.push_back("");
  return lines;
}

constexpr char kBlack[] = "\x1B[00;40;m";
constexpr char kGreen[] = "\x1B[00;42;m";
// Bytes 2 and 3 head every display file of the board; then clear the screen and home the cursor.
constexpr char kAnsiClearScreen[] = "\x02\x03\x1B[2J\x1B[1;1f";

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

std::vector<std::string> PlainMenuLines(const Configuration& config, const BulletinTable& table) {
  return config.framed_menu ? FramedLines(config, table) : UnframedLines(config, table);
}

std::vector<std::string> AnsiMenuLines(const Configuration& config, const BulletinTable& table) {
  const std::string frame = "\x1B[" + config.frame_color + "m";
  const std::string panel = "\x1B[" + config.panel_color + "m";
  const std::string bright = "\x1B[" + config.frame_color + "1m";

  std::vector<std::string> lines;
  lines.push_back(MenuLine(kAnsiClearScreen));
  lines.push_back(MenuLine(frame, Spaces(23), config.menu_title, Spaces(25), kBlack));
  lines.push_back(MenuLine(frame, "  ", panel, Spaces(72), bright, Spaces(4), kBlack));
  for (int r = 1; r <= 10; ++r) {
    lines.push_back(MenuLine(frame, "  ", panel, " ", MenuRowNumber(r), ") ", table.slot(r), "  ",
                             MenuRowNumber(r + 10), ") ", table.slot(r + 10), " ", kBlack, "  ",
                             frame, "  ", kGreen));
  }
  lines.push_back(
      MenuLine(frame, "  ", panel, Spaces(72), kBlack, kBlack, "  ", frame, "  ", kBlack));
  lines.push_back(MenuLine(frame, Spaces(4), kBlack, Spaces(72), frame, "  ", kBlack));
  lines.push_back(MenuLine(frame, Spaces(78), kBlack));
  return lines;
}

void WriteMenuFiles(const BoardDirectory& board, const Configuration& config,
                    const BulletinTable& table, BoardWork* work) {
  WriteMenuFile(board, kPlainMenuFileName, PlainMenuLines(config, table), kPlainMenuPlaces, work);
  if (config.ansi_files) {
    WriteMenuFile(board, kAnsiMenuFileName, AnsiMenuLines(config, table), kAnsiMenuPlaces, work);
  }
}

}  // namespace kesmor
