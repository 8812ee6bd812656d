// The demo board's colour menu as a caller's terminal shows it: the program writes BULLETIN.CLR,
// `cat` sends it to a terminal, and every cell has the colours of the menu's picture.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "support/demo_in_tmux.h"
#include "support/pane_cells.h"

namespace kesmor::testing {
namespace {

#define REQUIRE_TMUX() \
  if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed"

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
  const std::vector<std::vector<PaneCell>> rows = CellsOf(caller.Capture(true));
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
    const std::vector<PaneCell>& cells = rows[r + 1];
    ASSERT_GE(cells.size(), 78u) << "row " << r + 2;
    for (std::size_t c = 0; c < 78; ++c) {
      const PaneCell& cell = cells[c];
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
