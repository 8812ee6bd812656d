// The demo board's colour menu as a caller's terminal shows it: the program writes BULLETIN.CLR,
// `cat` sends it to a terminal, and every cell has the colours of the menu's picture.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "support/demo_in_tmux.h"

namespace kesmor::testing {
namespace {

#define REQUIRE_TMUX() \
  if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed"

// A cell as the terminal shows it: colours 0 to 7 (1 red, 4 blue), -1 the terminal's own.
struct Cell {
  char32_t character = ' ';
  int foreground = -1;
  int background = -1;
};

// The cells of `capture-pane -e` output, row by row, its SGR sequences applied (tmux carries the
// colours of one row's end into the next without repeating them).
std::vector<std::vector<Cell>> CellsOf(std::string_view capture) {
  std::vector<std::vector<Cell>> rows(1);
  Cell pen;
  for (std::size_t i = 0; i < capture.size(); ++i) {
    if (capture[i] == '\n') {
      rows.emplace_back();
      continue;
    }
    if (capture.compare(i, 2, "\x1b[") == 0) {
      const std::size_t end = capture.find('m', i);
      std::string_view list = capture.substr(i + 2, end - i - 2);
      std::vector<int> parameters;
      for (std::size_t from = 0; from <= list.size();) {
        std::size_t to = std::min(list.find(';', from), list.size());
        std::string_view p = list.substr(from, to - from);
        parameters.push_back(p.empty() ? 0 : std::stoi(std::string(p)));
        from = to + 1;
      }
      for (std::size_t k = 0; k < parameters.size(); ++k) {
        const int p = parameters[k];
        if (p == 0) pen = Cell{};
        if (p >= 30 && p <= 37) pen.foreground = p - 30;
        if (p == 39) pen.foreground = -1;
        if (p >= 40 && p <= 47) pen.background = p - 40;
        if (p == 49) pen.background = -1;
        if ((p == 38 || p == 48) && k + 2 < parameters.size()) {
          (p == 38 ? pen.foreground : pen.background) = parameters[k + 2];
          k += 2;
        }
      }
      i = end;
      continue;
    }
    if ((static_cast<unsigned char>(capture[i]) & 0xC0) == 0x80) continue;  // inside a character
    Cell cell = pen;
    cell.character = static_cast<unsigned char>(capture[i]);
    rows.back().push_back(cell);
  }
  return rows;
}

TEST(DemoColoursTest, TheColourMenuShowsItsPictureInATerminal) {
  REQUIRE_TMUX();
  DemoBoardInTmux demo;
  ASSERT_TRUE(demo.WaitForMainScreen());
  demo.session().SendKey("c");
  demo.session().SendKey("x");
  ASSERT_EQ(demo.session().WaitForExit(), 0) << demo.session().Capture();

  TmuxOptions options;
  options.directory = demo.board();
  TmuxSession caller("cat BULLETIN.CLR", options);
  ASSERT_TRUE(caller.WaitForExit().has_value());
  const std::vector<std::vector<Cell>> rows = CellsOf(caller.Capture(true));
  ASSERT_GE(rows.size(), 16u);

  // F the frame (blue behind), P the panel (black on light grey), K the black band, whose reset
  // shows the terminal's own background; rows 2 to 16, columns 1 to 78.
  const std::string edge(78, 'F');
  const std::string slot_row = "FF" + std::string(72, 'P') + "KKFF";
  std::vector<std::string> picture = {edge, "FF" + std::string(72, 'P') + "FFFF"};
  for (int r = 4; r <= 14; ++r) picture.push_back(slot_row);
  picture.push_back("FFFF" + std::string(72, 'K') + "FF");
  picture.push_back(edge);
  for (std::size_t r = 0; r < picture.size(); ++r) {
    const std::vector<Cell>& cells = rows[r + 1];
    ASSERT_GE(cells.size(), 78u) << "row " << r + 2;
    for (std::size_t c = 0; c < 78; ++c) {
      const Cell& cell = cells[c];
      std::string where = "row " + std::to_string(r + 2) + " column " + std::to_string(c + 1);
      switch (picture[r][c]) {
        case 'F':
          EXPECT_EQ(cell.background, 4) << where;
          break;
        case 'P':
          EXPECT_EQ(cell.background, 7) << where;
          if (cell.character != ' ') {
            EXPECT_EQ(cell.foreground, 0) << where;
          }
          break;
        default:
          EXPECT_TRUE(cell.background == -1 || cell.background == 0) << where;
      }
    }
  }
  // The title ("  Harbourlight Bulletins"), yellow on the frame, in columns 24 to 53 of row 2.
  EXPECT_EQ(rows[1][25].character, U'H');
  for (std::size_t c = 25; c < 47; ++c) EXPECT_EQ(rows[1][c].foreground, 3) << c + 1;
}

}  // namespace
}  // namespace kesmor::testing
