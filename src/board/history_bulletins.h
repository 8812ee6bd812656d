// The slots a history entry's unit touched, with their descriptions before it ran.
#ifndef KESMOR_BOARD_HISTORY_BULLETINS_H_
#define KESMOR_BOARD_HISTORY_BULLETINS_H_

#include <optional>
#include <string>
#include <vector>

#include "store/board_directory.h"
#include "store/board_history.h"
#include "store/file_system.h"

namespace kesmor {

// A slot a history entry's unit touched, as the board held it before the unit ran.
struct BulletinBefore {
  int slot = 0;
  bool free = false;
  std::string description;  // code page 437, trailing spaces dropped; empty for a free slot
};

// The slots entry touched (its slot bits), each with its description before the unit ran: read
// from the KESMOR.DAT the entry keeps in the history (`history`, open), or, for an entry an undo
// took back, from the KESMOR.DAT that undo left (the table before the entry), where it still is:
// on the board, or kept by a later entry of `view`, by its inode and size. A file of the history is
// read only while it is as its entry kept it (HoldsOriginal); every file never through a symlink,
// at most its first 64 KiB, its lines as the program reads them (a CR ends one, an LF after it
// belongs to that end, byte 26 ends the data). nullopt when no such table can be read.
std::optional<std::vector<BulletinBefore>> BulletinsBefore(const BoardDirectory& board, int history,
                                                           const HistoryView& view,
                                                           const HistoryEntry& entry);

}  // namespace kesmor

#endif  // KESMOR_BOARD_HISTORY_BULLETINS_H_
