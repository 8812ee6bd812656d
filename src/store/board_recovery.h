#ifndef KESMOR_STORE_BOARD_RECOVERY_H_
#define KESMOR_STORE_BOARD_RECOVERY_H_

#include <filesystem>
#include <string>

#include "base/program_end.h"
#include "store/dos_text_file.h"

namespace kesmor {

// Run at start-up with the board's lock held, before any board file is read: finishes what a run
// that was stopped left behind. A unit's journal with its commit record has its kept originals and
// then itself removed; one without is rolled back, every name it touched put back as it was, in
// reverse order, then removed. Then the program's other hidden files: a new file never put in
// place is removed; a kept original named in no journal is put back when its name is free and
// removed otherwise; a symlink or other non-regular entry under a hidden name is removed (never
// followed). Every change goes through board.files().
//
// Work files a unit set aside (JournalRecord::Kind::kSetAside) return under their names either way.
// A journal that cannot be read or is out of shape ends the program (0150:03xx) before anything
// is changed; a step that fails ends it where it stands (0150:07xx, 08xx, 09xx), the journal left.
// The report then names the journal to look at (RecoveryReport).
void RecoverBoard(const BoardDirectory& board);

// The runtime error report of a recovery that could not finish, with a line naming the file
// (escaped as PrintableName shows it).
std::string RecoveryReport(int error, FailurePlace place, const std::filesystem::path& file);

}  // namespace kesmor

#endif  // KESMOR_STORE_BOARD_RECOVERY_H_
