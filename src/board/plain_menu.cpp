/*
 * Builds the plain menu as a list of lines, boxed or unboxed by one setting. Both layouts start
 * with the clear-screen line and put slots 1 to 10 on the left, each beside the slot ten higher,
 * and both come to 15 lines.
 */
#include "board/plain_menu.h"

#include "board/menu_line.h"

namespace kesmor {
namespace {

// Code page 437 box characters.
constexpr char kVertical[] = "\xB3";     // │
constexpr char kTopLeft[] = "\xD5";      // ╒
constexpr char kTopRight[] = "\xB8";     // ╕
constexpr char kBottomLeft[] = "\xD4";   // ╘
constexpr char kBottomRight[] = "\xBE";  // ╛
constexpr char kTeeUp[] = "\xCF";        // ╧
// Bytes 2 and 3 head every display file of the board; the form feed clears the caller's screen.
constexpr char kClearScreen[] = "\x02\x03\x0C";

std::string Bar(std::size_t length) { return std::string(length, '\xCD'); }  // ═
std::string Spaces(std::size_t count) { return std::string(count, ' '); }

std::vector<std::string> FramedLines(const Configuration& config, const BulletinTable& table) {
  std::vector<std::string> lines;
  lines.push_back(MenuLine(kClearScreen));
  lines.push_back(MenuLine(Spaces(23), kTopLeft, Bar(30), kTopRight));
  // The title is not padded here, so the right edge meets the corner above only when it is 30
  // bytes long.
  lines.push_back(MenuLine(Spaces(23), kVertical, config.menu_title, kVertical));
  // The tees stand in columns 24 and 55, under the title box's sides. Inside the corners 20 + 1 +
  // 30 + 1 + 21 = 73, the length of the bottom bar.
  lines.push_back(MenuLine("  ", kTopLeft, Bar(20), kTeeUp, Bar(30), kTeeUp, Bar(21), kTopRight));
  for (int r = 1; r <= 10; ++r) {
    // With 30-byte descriptions the inside is 2 + 2 + 30 + 4 + 2 + 2 + 30 + 1 = 73 too.
    lines.push_back(MenuLine("  ", kVertical, MenuRowNumber(r), ") ", table.slot(r), "    ",
                             MenuRowNumber(r + 10), ") ", table.slot(r + 10), " ", kVertical));
  }
  lines.push_back(MenuLine("  ", kBottomLeft, Bar(73), kBottomRight));
  return lines;
}

std::vector<std::string> UnframedLines(const Configuration& config, const BulletinTable& table) {
  std::vector<std::string> lines;
  lines.push_back(MenuLine(kClearScreen));
  lines.push_back("");
  lines.push_back(MenuLine(Spaces(24), config.menu_title));
  lines.push_back("");
  for (int r = 1; r <= 10; ++r) {
    lines.push_back(MenuLine("   ", MenuRowNumber(r), ") ", table.slot(r), "    ",
                             MenuRowNumber(r + 10), ") ", table.slot(r + 10), "  "));
  }
  // Stands where the framed menu has its bottom edge, keeping the line counts equal.
  lines.push_back("");
  return lines;
}

}  // namespace

std::vector<std::string> PlainMenuLines(const Configuration& config, const BulletinTable& table) {
  return config.framed_menu ? FramedLines(config, table) : UnframedLines(config, table);
}

}  // namespace kesmor
