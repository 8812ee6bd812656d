// Where and how the program ends when every hidden name it would use is taken.
#ifndef KESMOR_STORE_TAKEN_NAMES_H_
#define KESMOR_STORE_TAKEN_NAMES_H_

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>

#include "base/program_end.h"
#include "store/board_directory.h"

namespace kesmor {

// Where a search for a free hidden name ends when every number up to kHiddenNameTries is taken.
namespace taken_name {
// .<name>.kesmor-new-<n>: a new file, or a further name of a moved one, beside a board file.
inline constexpr FailurePlace kNew = Place(part::kHiddenNames, step::kCreate | 1);
// .<name>.kesmor-kept-<n>: an original kept aside while a unit runs.
inline constexpr FailurePlace kKept = Place(part::kHiddenNames, step::kCreate | 2);
// .KESMOR.kesmor-journal-<n>: a unit's journal.
inline constexpr FailurePlace kJournal = Place(part::kHiddenNames, step::kCreate | 3);
}  // namespace taken_name

// The runtime error report (error 5 at `place`) with a line naming `shown`, the last name tried
// (escaped as PrintableName shows it), and, when its owner is known, a line naming the owner.
std::string TakenNameReport(FailurePlace place, const std::filesystem::path& shown,
                            std::optional<uid_t> owner);

// Ends the program (ProgramEnd, exit status 5) with TakenNameReport for `last`, a name relative to
// the board directory, shown under the path the board was opened by, its owner as lstat tells it
// now. Nothing is changed here: what the running unit did is put back on the way out.
[[noreturn]] void EndForTakenNames(const BoardDirectory& board, FailurePlace place,
                                   const std::filesystem::path& last);

}  // namespace kesmor

#endif  // KESMOR_STORE_TAKEN_NAMES_H_
