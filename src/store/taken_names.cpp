// The report of a hidden name that could not be had: the last name tried, and its owner.
#include "store/taken_names.h"

#include <unistd.h>

#include "base/printable_name.h"
#include "store/board_recovery.h"
#include "store/dos_text_file.h"
#include "store/hidden_names.h"

namespace kesmor {

// An empty `owner` ends the report after the line with the name; otherwise one more line follows,
// worded by whether the owner is the effective user.
std::string TakenNameReport(FailurePlace place, const std::filesystem::path& shown,
                            std::optional<uid_t> owner) {
  // The count is of tries, not the number in the name shown: KeptName numbers on from its earlier
  // names, so that number can be higher.
  std::string report = RuntimeErrorReport(kDosAccessDenied, place) +
                       "No hidden name is free on the board (" + std::to_string(kHiddenNameTries) +
                       " tried): see " + PrintableName(shown.string()) + "\r\n";
  if (!owner) return report;
  if (*owner != ::geteuid()) return report + OwnerReport(*owner);
  return report + "It belongs to user " + PrintableUserName(*owner) +
         ", the user running the program.\r\n";
}

void EndForTakenNames(const BoardDirectory& board, FailurePlace place,
                      const std::filesystem::path& last) {
  FileStatus status;
  std::optional<uid_t> owner;
  // A failed lookup, as when the name has gone meanwhile, leaves `owner` empty and the report
  // still goes out.
  if (board.files().StatEntry(board.handle(), last, &status) == 0) owner = status.owner;
  throw ProgramEnd{kDosAccessDenied, TakenNameReport(place, board.shown_path() / last, owner),
                   true};
}

}  // namespace kesmor
