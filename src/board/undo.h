// Undo: which history entry it takes back, the checks that refuse it, and the taking back.
#ifndef KESMOR_BOARD_UNDO_H_
#define KESMOR_BOARD_UNDO_H_

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "store/board_directory.h"
#include "store/board_history.h"
#include "store/board_work.h"

namespace kesmor {

// Undo: which history entry it takes back, the checks that refuse it, and the taking back, each
// in one unit of the board's work.

// What undo is to take back: the entry, or the one line of a refusal.
struct UndoTarget {
  // The line that refuses the undo, naming the entry or the file; empty when it may go ahead.
  std::string refusal;
  HistoryEntry entry;
  // The menus-only entries after it, newest first, that a bare undo takes back before it; `entry`
  // is then checked only once they are (FindUndoTarget of each number, the entry's last).
  std::vector<std::uint64_t> first;

  bool refused() const { return !refusal.empty(); }
};

// Finds the entry undo takes back in the board's history: entry `wanted`, or with 0 the newest
// entry that stands (no standing undo took it back) and is no undo, with the menus-only entries
// after it (C, the exit's Y, `menus`: they changed the menus, and KESMOR.DAT, alone), which go
// back with it; when only such entries stand, the newest of them. It checks the entry can be
// taken back: every file under a name the unit changed is what it left there (the same inode,
// size and time of its last change, or nothing where it left nothing), and every original it
// keeps is in the history as kept. A refusal names the entry or the file; an entry the program
// does not trust is never passed over, nor is a marker of a unit over the byte bound
// (IsUnkeptEntry), refused with its reason.
UndoTarget FindUndoTarget(const BoardDirectory& board, std::uint64_t wanted);

// Takes the entry back in one unit of `work`'s (BeginUnit to CommitUnit, described as `what`):
// every name it changed emptied, its file kept aside (it goes into the undo's own entry), and the
// original the entry keeps of it, if any, put back. A failed step rolls the unit back and gives
// its errno value; 0 when done.
int TakeBack(BoardWork& work, const HistoryEntry& entry, std::string what);

// How a whole undo ended.
struct UndoEnd {
  enum class Outcome {
    kDone,     // every entry it was to take back is taken back
    kRefused,  // `refusal` says why; the entries in `undone` went back before it
    kFailed,   // a file step failed: that entry's unit is put back, those in `undone` stay undone
    kStopped,  // `signal` came before the first entry went back: nothing was changed
  };
  Outcome outcome = Outcome::kDone;
  std::string refusal;
  int signal = 0;
  // The entries taken back, in the order they went.
  std::vector<HistoryEntry> undone;
};

// The undo of entry `wanted` (0: the newest command that stands, FindUndoTarget), each entry
// described as `what` in its own unit. It needs the history on: an undo not entered in the
// history would leave the entry it took back looking undone by nothing. The menus-only entries
// after the command go back first, each checked as its turn comes, then the command itself.
// `ending_signal` is asked once, just before the first entry goes back: an ending signal it gives
// (not 0) stops the undo there; once one entry is taken back, the rest follow it.
UndoEnd Undo(const BoardDirectory& board, BoardWork& work, std::uint64_t wanted,
             const std::string& what, const std::function<int()>& ending_signal);

}  // namespace kesmor

#endif  // KESMOR_BOARD_UNDO_H_
