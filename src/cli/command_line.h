// The command line: the full-screen program, the help and version, or a subcommand run.
#ifndef KESMOR_CLI_COMMAND_LINE_H_
#define KESMOR_CLI_COMMAND_LINE_H_

#include <cstdio>
#include <optional>

namespace kesmor {

// Handles the command line before anything touches the terminal. With no arguments it gives
// nothing: the full-screen program runs. "--help" and "--version" alone write their text to `out`
// and give 0. A subcommand (list, show, check, add, insert, revise, delete, swap, move, pack,
// menus, with -C DIR and their options) runs without a terminal and gives its exit status
// (cli/subcommand.h). Anything else writes one line to `errors` and gives exit_status::kUsage,
// nothing read or changed.
std::optional<int> HandleCommandLine(int argc, const char* const* argv, std::FILE* out,
                                     std::FILE* errors);

}  // namespace kesmor

#endif  // KESMOR_CLI_COMMAND_LINE_H_
