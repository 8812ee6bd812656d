// Start-up's recovery: what a stopped run left on the board, finished or put back.
#ifndef KESMOR_STORE_BOARD_RECOVERY_H_
#define KESMOR_STORE_BOARD_RECOVERY_H_

#include <sys/types.h>

#include <filesystem>
#include <string>

#include "base/program_end.h"
#include "store/dos_text_file.h"

namespace kesmor {

// Run at start-up with the board's lock held, before any board file is read: finishes what a run
// that was stopped left behind, with the unit engine's own playback (PlayBack): a unit's journal
// with its commit record is finished, one without is rolled back, then removed. Then the program's
// other hidden files of the board's names: a new file never put in place is removed; a kept
// original named in no journal is put back when its name is free and removed otherwise; a symlink
// or other non-regular entry under a hidden name is removed (never followed). Every file call goes
// through board.files().
//
// Only what the program could have written as the running user is acted on: a journal is a regular
// file of this user's, not writable by group or others, at most kMaxJournalSize bytes, whose header
// and checksums hold and whose names are the board's own (CheckPlayback); a hidden file as
// CheckLeftover allows. All of it is checked before anything changes: anything else ends the
// program (0150:03xx, the owner named when it is another user's) with nothing removed; so does a
// listing of the directory that fails (0150:0100). A step that fails later ends it where it stands
// (0150:07xx, 08xx, 09xx), the journal left. The journals are removed last, so a stop on the way
// leaves them to be played again. The report names the file to look at (RecoveryReport,
// OwnerReport).
//
// Gives what it did: the stopped units finished (their commit line was written) and rolled back,
// and the program's other hidden files put back under their names or removed.
struct Recovered {
  int finished = 0;
  int rolled_back = 0;
  int put_back = 0;
  int removed = 0;

  bool nothing() const { return finished + rolled_back + put_back + removed == 0; }
};
Recovered RecoverBoard(const BoardDirectory& board);

// True when a unit is still at work on the board: one of its journals is locked by the program
// writing it (UnitJournal). The board's lock is then not to be trusted (its file was removed or
// replaced by hand while that program held it), and the board counts as busy: nothing is played.
// `holder` names the program where the system can tell (looked for with the operator's own
// rights). The directory is listed afresh for it.
bool UnitAtWork(BoardDirectory& board, LockHolder* holder);

// The runtime error report of a recovery that could not finish, with a line naming the file
// (escaped as PrintableName shows it).
std::string RecoveryReport(int error, FailurePlace place, const std::filesystem::path& file);

// The line added to the report when the file refused belongs to another user: the owner's user
// name (its number when it has none).
std::string OwnerReport(uid_t owner);

}  // namespace kesmor

#endif  // KESMOR_STORE_BOARD_RECOVERY_H_
