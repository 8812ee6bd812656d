#ifndef KESMOR_TESTS_SUPPORT_TMUX_BOARD_H_
#define KESMOR_TESTS_SUPPORT_TMUX_BOARD_H_

#include <string>
#include <string_view>
#include <vector>

namespace kesmor::testing {

// Copies a board directory (the demo board) into `target`, which must exist.
void CopyBoard(const std::string& source, const std::string& target);

// The lines of a text file, without their line ends; empty when it cannot be read.
std::vector<std::string> FileLines(const std::string& path);

// True when `stty -a` output shows the flag switched on ("echo", not "-echo").
bool SttyFlagOn(std::string_view stty_output, std::string_view flag);

}  // namespace kesmor::testing

#endif  // KESMOR_TESTS_SUPPORT_TMUX_BOARD_H_
