// A terminal that terminfo knows cannot move its cursor, refused in one line.
#include "shell/terminal_check.h"

#include <cstdlib>
#include <string>

#include "base/printable_name.h"
#include "platform/terminal_codes.h"

namespace kesmor {

std::optional<int> RefuseUnusableTerminal(int fd, std::FILE* errors) {
  if (TerminalCodes::FromTerminfo(fd).addresses_cursor) return std::nullopt;
  const char* term = std::getenv("TERM");
  // getenv gives null when TERM is unset; the empty string stands in for it.
  const std::string line = std::string("kesmor: the terminal (TERM=") +
                           PrintableName(term ? term : "") +
                           ") cannot move its cursor; run kesmor in a full-screen terminal such "
                           "as xterm, tmux or the Linux console\n";
  std::fputs(line.c_str(), errors);
  std::fflush(errors);
  return kTerminalRefused;
}

}  // namespace kesmor
