/*
 * Builds the coloured bulletin menu as lines of text mixed with escape sequences. Three sequences
 * made from the configured colours are woven with space runs, the title and the table's slots, and
 * MenuLine joins each line's pieces.
 */
#include "board/ansi_menu.h"

#include "board/menu_line.h"

namespace kesmor {
namespace {

constexpr char kBlack[] = "\x1B[00;40;m";
constexpr char kGreen[] = "\x1B[00;42;m";
// Bytes 2 and 3 head every display file of the board; then clear the screen and home the cursor.
constexpr char kClearScreen[] = "\x02\x03\x1B[2J\x1B[1;1f";

std::string Spaces(std::size_t count) { return std::string(count, ' '); }

}  // namespace

std::vector<std::string> AnsiMenuLines(const Configuration& config, const BulletinTable& table) {
  const std::string frame = "\x1B[" + config.frame_color + "m";
  const std::string panel = "\x1B[" + config.panel_color + "m";
  // The 1 (bold) joins the colour directly, so it is a parameter of its own only after a closing
  // semicolon: "44;" gives "44;1m".
  const std::string bright = "\x1B[" + config.frame_color + "1m";

  std::vector<std::string> lines;
  lines.push_back(MenuLine(kClearScreen));
  lines.push_back(MenuLine(frame, Spaces(23), config.menu_title, Spaces(25), kBlack));
  lines.push_back(MenuLine(frame, "  ", panel, Spaces(72), bright, Spaces(4), kBlack));
  // Each row pairs two slots ten apart: row 3 shows slots 3 and 13, so ten rows cover all twenty.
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

}  // namespace kesmor
