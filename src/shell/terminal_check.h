// The terminal refused before anything is sent to it, when it cannot move its cursor.
#ifndef KESMOR_SHELL_TERMINAL_CHECK_H_
#define KESMOR_SHELL_TERMINAL_CHECK_H_

#include <cstdio>
#include <optional>

namespace kesmor {

// The exit status for a terminal the program cannot draw on, as for a display that cannot be set
// up.
inline constexpr int kTerminalRefused = 1;

// Looks at the terminal on `fd` before anything is sent to it. When terminfo knows TERM but the
// terminal cannot move its cursor (TERM=dumb), writes one line saying so to `errors` and gives
// kTerminalRefused; otherwise gives nothing.
std::optional<int> RefuseUnusableTerminal(int fd, std::FILE* errors);

}  // namespace kesmor

#endif  // KESMOR_SHELL_TERMINAL_CHECK_H_
