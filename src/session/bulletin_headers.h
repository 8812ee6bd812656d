#ifndef KESMOR_SESSION_BULLETIN_HEADERS_H_
#define KESMOR_SESSION_BULLETIN_HEADERS_H_

#include <string_view>

#include "base/board_names.h"

namespace kesmor {

struct BoardSession;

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
void PrependBulletinHeaders(BoardSession& session, int n, HeaderSelection selection);

// True when the header can go in with the copy of `source` to slot n's files: the source is none
// of the files the header steps touch (the slot's files, TFILE, HEADER), and a TFILE or HEADER
// left from before could be set aside (neither read-only nor other than a regular file).
bool HeaderInOnePass(const BoardSession& session, int n, std::string_view source);
// Runs COPY <source> BULLET<n>.<kind>; with `header` (HeaderInOnePass) the kind's header line goes
// in front in the same pass. Gives true when the header went in: FinishHeader then reports its
// commands.
bool CopyInBulletin(BoardSession& session, int n, BulletinKind kind, std::string_view source,
                    bool header);
// After CopyInBulletin: puts the kind's header in front of slot n's file as PrependBulletinHeaders
// does, or, when `written` says it is there already, reports the two header commands alone.
void FinishHeader(BoardSession& session, int n, BulletinKind kind, bool written);

}  // namespace kesmor

#endif  // KESMOR_SESSION_BULLETIN_HEADERS_H_
