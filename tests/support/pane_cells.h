#ifndef KESMOR_TESTS_SUPPORT_PANE_CELLS_H_
#define KESMOR_TESTS_SUPPORT_PANE_CELLS_H_

#include <string_view>
#include <vector>

namespace kesmor::testing {

// A cell as the terminal shows it: colours 0 to 255 (1 red, 4 blue, 8 to 15 the bright ones), -1
// the terminal's own.
struct PaneCell {
  char32_t character = ' ';
  int foreground = -1;
  int background = -1;
};

// The cells of `capture-pane -e` output, row by row, its SGR sequences applied (tmux carries the
// colours of one row's end into the next without repeating them). Rows may be shorter than the
// pane where tmux leaves out never-written cells.
std::vector<std::vector<PaneCell>> CellsOf(std::string_view capture);

}  // namespace kesmor::testing

#endif  // KESMOR_TESTS_SUPPORT_PANE_CELLS_H_
