// A bulletin's files installed in a slot with their header lines, as Add, Insert and Revise do.
#ifndef KESMOR_BOARD_BULLETIN_INSTALL_H_
#define KESMOR_BOARD_BULLETIN_INSTALL_H_

#include <initializer_list>
#include <string>
#include <string_view>

#include "base/board_names.h"

namespace kesmor {

struct BoardSession;
enum class Verdict;

// The plain header line (a form feed) and the ANSI one (erase, cursor home, colours reset),
// without their CR LF.
inline constexpr std::string_view kPlainHeaderLine = "\x0c";
inline constexpr std::string_view kAnsiHeaderLine = "\x1b[2J\x1b[1;1f\x1b[0;37;40m";

// The rule for the work files TFILE and HEADER before a bulletin file goes in with its header,
// checked in this order: a TFILE left on the board that could not be set aside (read-only, or not
// a regular file) fails the unit (false); a HEADER that could not be (read-only, a named pipe, a
// directory) ends the program with error 5 at its create place (0211:0202 for the plain file's
// header, 0211:0212 for the ANSI one). Work files that pass stay where they are, untouched. Also
// false once the running unit has failed. A bulletin file among `targets` that cannot be
// replaced passes the rule (true): its install fails first, as the copies before the header steps
// always did.
bool HeaderWorkFilesAllow(BoardSession& session, BulletinKind kind,
                          std::initializer_list<std::string> targets);

// Installs slot n's file of the kind from `source` with the kind's header line in front, in one
// pass: the source may be any file, the slot's own files included. Nothing is done once the running
// unit has failed. A source that is not there ends the program with error 2 (0211:0201, the ANSI
// file's 0211:0211), the unit put back. HeaderWorkFilesAllow comes first.
void InstallWithHeader(BoardSession& session, int n, BulletinKind kind, std::string_view source);

// The steps Add and Insert share.

// Whether the sources a bulletin is installed from open: kDone when the plain file is readable and,
// with ANSI files on, so is the ANSI file (unless it is the plain file's very name);
// kPlainUnreadable or kAnsiUnreadable for the first that is not.
Verdict SourcesVerdict(const BoardSession& session, std::string_view plain, std::string_view ansi);

// Stores a new bulletin's description in slot n: its first 30 bytes padded with spaces, or the
// free slot's dots when it is empty.
void StoreNewDescription(BoardSession& session, int n, std::string_view description);

// Installs the plain file (and with ANSI files on the ANSI file) as slot n's bulletin files with
// the header lines in front, after the work files' rule (HeaderWorkFilesAllow): both headers when
// the two names are the same text, the plain one only otherwise.
void InstallBulletin(BoardSession& session, int n, std::string_view plain, std::string_view ansi);

}  // namespace kesmor

#endif  // KESMOR_BOARD_BULLETIN_INSTALL_H_
