#ifndef KESMOR_BOARD_BULLETIN_INSTALL_H_
#define KESMOR_BOARD_BULLETIN_INSTALL_H_

#include <string_view>

namespace kesmor {

struct BoardSession;
enum class Verdict;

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
