/*
 * Builds the menu without colour codes, as a box of code page 437 characters or as bare indented
 * text, as framed_menu selects. Both layouts come to 15 lines and share SlotPair behind three
 * leading cells, so the slot texts start in the same columns either way.
 */
#include "menus/plain_menu.h"

#include <string>

namespace kesmor {
namespace {

// Code page 437 box characters.
constexpr char kVertical = '\xB3';     // │
constexpr char kHorizontal = '\xCD';   // ═
constexpr char kTopLeft = '\xD5';      // ╒
constexpr char kTopRight = '\xB8';     // ╕
constexpr char kBottomLeft = '\xD4';   // ╘
constexpr char kBottomRight = '\xBE';  // ╛
constexpr char kTeeUp = '\xCF';        // ╧
// Bytes 2 and 3 head every display file of the board; the form feed clears the caller's screen.
constexpr char kClearScreen[] = "\x02\x03\x0C";

std::string Bar(std::size_t length) { return std::string(length, kHorizontal); }

// " 1) " and slot r's description, four spaces, then "11) " and slot r + 10's.
std::string SlotPair(const BulletinTable& table, int r) {
  return MenuRowNumber(r) + ") " + table.slot(r) + "    " + MenuRowNumber(r + 10) + ") " +
         table.slot(r + 10);
}

std::vector<std::string> FramedLines(const Configuration& config, const BulletinTable& table) {
  std::vector<std::string> lines;
  lines.push_back(kClearScreen);
  lines.push_back(std::string(23, ' ') + kTopLeft + Bar(30) + kTopRight);
  // Nothing pads the title here, so the right side meets the corner above only when menu_title is
  // 30 characters long.
  lines.push_back(std::string(23, ' ') + kVertical + config.menu_title + kVertical);
  // The tees fall under the title box's sides, at offsets 2 + 1 + 20 = 23 and 23 + 1 + 30 = 54.
  // The inner width, 20 + 1 + 30 + 1 + 21 = 73, matches the bottom bar.
  lines.push_back("  " + std::string(1, kTopLeft) + Bar(20) + kTeeUp + Bar(30) + kTeeUp + Bar(21) +
                  kTopRight);
  for (int r = 1; r <= 10; ++r) {
    lines.push_back("  " + std::string(1, kVertical) + SlotPair(table, r) + " " + kVertical);
  }
  lines.push_back("  " + std::string(1, kBottomLeft) + Bar(73) + kBottomRight);
  return lines;
}

std::vector<std::string> UnframedLines(const Configuration& config, const BulletinTable& table) {
  std::vector<std::string> lines;
  lines.push_back(kClearScreen);
  lines.push_back("");
  lines.push_back(std::string(24, ' ') + config.menu_title);
  lines.push_back("");
  for (int r = 1; r <= 10; ++r) lines.push_back("   " + SlotPair(table, r) + "  ");
  lines.push_back("");
  return lines;
}

}  // namespace

// Pads to two characters, so 3 gives " 3" and lines up with 10; the ANSI menu relies on the same
// width.
std::string MenuRowNumber(int n) { return (n < 10 ? " " : "") + std::to_string(n); }

std::vector<std::string> PlainMenuLines(const Configuration& config, const BulletinTable& table) {
  return config.framed_menu ? FramedLines(config, table) : UnframedLines(config, table);
}

}  // namespace kesmor
