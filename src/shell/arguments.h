#ifndef KESMOR_SHELL_ARGUMENTS_H_
#define KESMOR_SHELL_ARGUMENTS_H_

#include <cstdio>
#include <optional>

namespace kesmor {

// The exit status for a command line the program refuses.
inline constexpr int kArgumentsRefused = 64;

// Handles the command line before anything touches the terminal. With no arguments it gives
// nothing: the program runs. "--help" and "--version" alone write their text to `out` and give
// 0; anything else writes one line to `errors` saying that the program takes no arguments and
// runs in the board directory, and gives kArgumentsRefused.
std::optional<int> HandleArguments(int argc, const char* const* argv, std::FILE* out,
                                   std::FILE* errors);

}  // namespace kesmor

#endif  // KESMOR_SHELL_ARGUMENTS_H_
