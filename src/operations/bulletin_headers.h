#ifndef KESMOR_OPERATIONS_BULLETIN_HEADERS_H_
#define KESMOR_OPERATIONS_BULLETIN_HEADERS_H_

#include <string_view>

namespace kesmor {

struct Program;

// Which of a slot's bulletin files get their header line.
enum class HeaderSelection {
  kBothFiles = 0,      // the plain file, and the ANSI file when ANSI files are on
  kPlainFileOnly = 1,  // the plain file
  kAnsiFileOnly = 2,   // the ANSI file, when ANSI files are on
};

// The plain header line (a form feed) and the ANSI one (erase, cursor home, colours reset),
// without their CR LF.
inline constexpr std::string_view kPlainHeaderLine = "\x0c";
inline constexpr std::string_view kAnsiHeaderLine = "\x1b[2J\x1b[1;1f\x1b[0;37;40m";

// Puts the header line in front of each selected bulletin file of slot n, through the work files
// TFILE and HEADER, which no longer exist when it returns. Does nothing once the running
// operation's commands have failed. A work file step that fails (a bulletin file that is not
// there to prepend included) ends the program through FatalError.
void PrependBulletinHeaders(Program& program, int n, HeaderSelection selection);

}  // namespace kesmor

#endif  // KESMOR_OPERATIONS_BULLETIN_HEADERS_H_
