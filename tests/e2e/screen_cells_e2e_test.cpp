// The real program in a real terminal shows, cell for cell and colours included, the screen the
// headless machine holds at the same point, whatever codes its terminal type lets it use.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "base/cp437.h"
#include "support/demo_in_tmux.h"
#include "support/headless.h"
#include "support/pane_cells.h"

namespace kesmor::testing {
namespace {

#define REQUIRE_TMUX() \
  if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed"

// PC colour numbers to terminal colour numbers.
constexpr int kTerminalColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

PaneCell Expected(uint8_t character, uint8_t attribute) {
  PaneCell cell;
  const bool blank = character == ' ' || character == 0 || character == 255;
  cell.character = blank ? U' ' : Cp437ToUnicode(character);
  cell.foreground = kTerminalColour[attribute & 0x07] + ((attribute & 0x08) != 0 ? 8 : 0);
  cell.background = kTerminalColour[(attribute >> 4) & 0x07];
  return cell;
}

std::string TextOf(const ScreenMemory& screen) {
  std::string text;
  for (int row = 1; row <= screen.rows(); ++row) {
    if (row > 1) text += '\n';
    for (int column = 1; column <= screen.columns(); ++column)
      AppendUtf8(Expected(screen.character(row, column), 0x07).character, &text);
  }
  return text;
}

// One point where the program waits for a key: the keys that lead there, as tmux names them and
// as the headless keyboard takes them, and the screen it then shows.
struct Stage {
  std::vector<std::string> tmux_keys;
  std::string typed;
  ScreenMemory screen;
};

// The demo board's main screen, a swap of slots 1 and 4 with its prompts, and the screen after.
std::vector<Stage> SwapStages() {
  std::vector<Stage> stages(4);
  const std::pair<std::vector<std::string>, std::string> keys[] = {
      {{}, ""}, {{"S"}, "S"}, {{"1", "Enter"}, "1\r"}, {{"4", "Enter"}, "4\r"}};
  for (std::size_t s = 0; s < stages.size(); ++s)
    std::tie(stages[s].tmux_keys, stages[s].typed) = keys[s];
  HeadlessMachine machine;
  for (const auto& entry : std::filesystem::directory_iterator(KESMOR_DEMO_DIR))
    std::filesystem::copy_file(entry.path(), machine.board_path() / entry.path().filename());
  for (Stage& stage : stages) {
    machine.keyboard().Type(stage.typed).Inspect([&stage, &machine] {
      stage.screen = machine.screen();
    });
  }
  machine.keyboard().Type("XN");
  machine.Run();
  return stages;
}

// The pane's text with as many rows as the screen: tmux leaves out erased rows at the end.
std::string PaneText(const TmuxSession& pane, int rows) {
  std::string text = pane.Capture();
  for (int n = static_cast<int>(std::count(text.begin(), text.end(), '\n')) + 1; n < rows; ++n)
    text += "\n" + std::string(80, ' ');
  return text;
}

class ScreenCellsTest : public ::testing::TestWithParam<const char*> {};

TEST_P(ScreenCellsTest, EveryCellAsTheProgramDrewIt) {
  REQUIRE_TMUX();
  const std::vector<Stage> stages = SwapStages();
  TmuxOptions options;
  options.term = GetParam();
  DemoBoardInTmux demo(options);
  TmuxSession& pane = demo.session();
  for (std::size_t s = 0; s < stages.size(); ++s) {
    SCOPED_TRACE("stage " + std::to_string(s));
    for (const std::string& key : stages[s].tmux_keys) pane.SendKey(key);
    const std::string text = TextOf(stages[s].screen);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    const int rows_shown = stages[s].screen.rows();
    while (PaneText(pane, rows_shown) != text && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(PaneText(pane, rows_shown), text);

    const std::vector<std::vector<PaneCell>> rows = CellsOf(pane.Capture(true));
    const ScreenMemory& screen = stages[s].screen;
    int wrong = 0;
    for (int row = 1; row <= screen.rows(); ++row) {
      for (int column = 1; column <= screen.columns(); ++column) {
        const PaneCell want =
            Expected(screen.character(row, column), screen.attribute(row, column));
        const auto r = static_cast<std::size_t>(row - 1);
        const auto c = static_cast<std::size_t>(column - 1);
        // tmux does not report the cells it erased, whose background it does not tell either:
        // they count as right where a blank belongs.
        const bool erased = r >= rows.size() || c >= rows[r].size();
        const PaneCell got = erased ? PaneCell{} : rows[r][c];
        const bool same =
            erased ? want.character == U' '
                   : got.character == want.character && got.background == want.background &&
                         (want.character == U' ' || got.foreground == want.foreground);
        if (!same && ++wrong <= 5) {
          ADD_FAILURE() << "row " << row << " column " << column << ": background "
                        << got.background << " foreground " << got.foreground << ", expected "
                        << want.background << " and " << want.foreground;
        }
      }
    }
    EXPECT_EQ(wrong, 0);
  }
  pane.SendKey("X");
  pane.SendKey("N");
  EXPECT_EQ(pane.WaitForExit(), 0);
  EXPECT_EQ(pane.Format("#{alternate_on}"), "0");
}

INSTANTIATE_TEST_SUITE_P(Terminals, ScreenCellsTest,
                         ::testing::Values("tmux-256color", "xterm-256color", "screen-256color"),
                         [](const ::testing::TestParamInfo<const char*>& param_info) {
                           std::string name = param_info.param;
                           std::erase(name, '-');
                           return name;
                         });

}  // namespace
}  // namespace kesmor::testing
