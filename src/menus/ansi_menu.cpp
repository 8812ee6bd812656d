/*
 * Builds the coloured bulletin menu as text lines carrying ANSI escape sequences, two slots to a
 * row. Frame and panel are runs of spaces on a set background, with colours from the configuration
 * and descriptions from the table.
 */
#include "menus/ansi_menu.h"

#include "menus/plain_menu.h"

namespace kesmor {
namespace {

constexpr char kEscape = '\x1B';
constexpr char kBlackReset[] = "\x1B[00;40;m";
constexpr char kGreenReset[] = "\x1B[00;42;m";
// Bytes 2 and 3 head every display file of the board; then clear the screen and home the cursor.
constexpr char kClearScreen[] = "\x02\x03\x1B[2J\x1B[1;1f";

std::string Spaces(std::size_t count) { return std::string(count, ' '); }

// The limit counts bytes, escape sequences included, so an overlong row loses its closing colour
// codes first.
std::string Line(std::string text) {
  if (text.size() > kAnsiMenuLineLength) text.resize(kAnsiMenuLineLength);
  return text;
}

}  // namespace

std::vector<std::string> AnsiMenuLines(const Configuration& config, const BulletinTable& table) {
  const std::string frame = std::string(1, kEscape) + "[" + config.frame_color + "m";
  const std::string panel = std::string(1, kEscape) + "[" + config.panel_color + "m";
  // The 1 joins straight onto frame_color: "44;" gives "44;1m", with bold as its own parameter,
  // but "44" would give "441m".
  const std::string bright = std::string(1, kEscape) + "[" + config.frame_color + "1m";
  const std::string black = kBlackReset;

  std::vector<std::string> lines;
  lines.push_back(kClearScreen);
  lines.push_back(Line(frame + Spaces(23) + config.menu_title + Spaces(25) + black));
  lines.push_back(Line(frame + "  " + panel + Spaces(72) + bright + Spaces(4) + black));
  for (int r = 1; r <= 10; ++r) {
    // With 30-character descriptions the panel part is 1 + 4 + 30 + 2 + 4 + 30 + 1 = 72 cells, the
    // same as Spaces(72) in the rows around it.
    lines.push_back(Line(frame + "  " + panel + " " + MenuRowNumber(r) + ") " + table.slot(r) +
                         "  " + MenuRowNumber(r + 10) + ") " + table.slot(r + 10) + " " + black +
                         "  " + frame + "  " + kGreenReset));
  }
  lines.push_back(
      Line(frame + "  " + panel + Spaces(72) + black + black + "  " + frame + "  " + black));
  lines.push_back(Line(frame + Spaces(4) + black + Spaces(72) + frame + "  " + black));
  lines.push_back(Line(frame + Spaces(78) + black));
  return lines;
}

}  // namespace kesmor
