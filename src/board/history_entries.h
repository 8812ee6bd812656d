// The history's entries as undo, history and check take them, and the words that name them.
#ifndef KESMOR_BOARD_HISTORY_ENTRIES_H_
#define KESMOR_BOARD_HISTORY_ENTRIES_H_

#include <string>

#include "store/board_directory.h"
#include "store/board_history.h"

namespace kesmor {

// The board's history entries as the commands that read them take them (undo, history, check):
// an entry a unit is moving in meanwhile, and the words the refusals and the listing name an entry
// and its file by.

// Reads the history's entry `name` as ReadHistoryEntry does, `*trust` what it gives, but for an
// entry that a unit running meanwhile moves in or drops: false when it is not there, dropped since
// the listing or still on its way in (a second name of a journal in the board, as a move between
// directories leaves it between its link and its unlink on a file system without an exclusive
// rename: its unit is not done, and the journal is the board's); one that arrived while it was
// read is read again.
bool ReadListedEntry(const BoardDirectory& board, int history, const HistoryName& name,
                     HistoryEntry* entry, EntryTrust* trust, int* error);

// Why an entry is not trusted, to follow its number and file: "cannot be read", ...; empty for a
// trusted one.
std::string EntryTrustText(EntryTrust trust);

// The command an entry tells, escaped (PrintableName); "(not told)" when it tells none.
std::string EntryCommandText(const HistoryEntry& entry);

// The history directory, or the history's file `file` in it, as the operator is told it: its path
// from the board's shown path, escaped.
std::string ShownHistoryPath(const BoardDirectory& board, const std::string& file = {});

}  // namespace kesmor

#endif  // KESMOR_BOARD_HISTORY_ENTRIES_H_
