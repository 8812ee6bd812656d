#ifndef KESMOR_CLI_BOARD_HISTORY_COMMAND_H_
#define KESMOR_CLI_BOARD_HISTORY_COMMAND_H_

#include <cstdint>
#include <string>
#include <vector>

#include "cli/subcommand.h"
#include "store/board_directory.h"
#include "store/board_history.h"
#include "store/board_work.h"

namespace kesmor {

// `history`: the board's history entries, newest first, one line each (number, time, user, what
// it was, the slots it touched, the bytes it keeps, and what undid it or what it undoes), or with
// `json` one JSON object. An entry the program does not trust is listed as refused, naming its
// file. Changes nothing and takes no lock. Gives the subcommand's status.
int ShowHistory(const SubcommandContext& context, bool json);

// Reads the history's entry `name` as ReadHistoryEntry does, `*trust` what it gives, but for an
// entry that a unit running meanwhile moves in or drops: false when it is not there, dropped since
// the listing or still on its way in (a second name of a journal in the board, as a move between
// directories leaves it between its link and its unlink on a file system without an exclusive
// rename: its unit is not done, and the journal is the board's); one that arrived while it was
// read is read again.
bool ReadListedEntry(const BoardDirectory& board, int history, const HistoryName& name,
                     HistoryEntry* entry, EntryTrust* trust, int* error);

// What `undo` is to take back: the entry, or the status and the one line of a refusal.
struct UndoTarget {
  int status = exit_status::kOk;
  std::string line;
  HistoryEntry entry;
  // The menus-only entries after it, newest first, that a bare undo takes back before it; `entry`
  // is then checked only once they are (FindUndoTarget of each number, the entry's last).
  std::vector<std::uint64_t> first;
};

// Finds the entry `undo` takes back in the board's history: entry `wanted`, or with 0 the newest
// entry that stands (no standing undo took it back) and is no undo, with the menus-only entries
// after it (C, the exit's Y, `menus`: they changed the menus, and KESMOR.DAT, alone), which go
// back with it; when only such entries stand, the newest of them. It checks the entry can be
// taken back: every file under a name the unit changed is what it left there (the same inode,
// size and time of its last change, or nothing where it left nothing), and every original it
// keeps is in the history as kept. A refusal (kRefused) names the entry or the file; an entry the
// program does not trust is never passed over, nor is a marker of a unit over the byte bound
// (IsUnkeptEntry), refused with its reason.
UndoTarget FindUndoTarget(const BoardDirectory& board, std::uint64_t wanted);

// Takes the entry back in one unit of `work`'s (BeginUnit to CommitUnit, described as `what`):
// every name it changed emptied, its file kept aside (it goes into the undo's own entry), and the
// original the entry keeps of it, if any, put back. A failed step rolls the unit back and gives
// its errno value; 0 when done.
int TakeBack(BoardWork& work, const HistoryEntry& entry, std::string what);

// The line an undo done tells: "undid entry N: WHAT".
std::string UndoneLine(const HistoryEntry& entry);

}  // namespace kesmor

#endif  // KESMOR_CLI_BOARD_HISTORY_COMMAND_H_
