// The board's names found in one listing, KESMOR.DAT's table read, and an entry's kind named.
#include "board/board_scan.h"

#include <sys/stat.h>

#include <algorithm>

#include "base/board_names.h"
#include "base/program_end.h"
#include "store/dos_text_file.h"

namespace kesmor {
int BoardScan::Read(const BoardDirectory& board) {
  entries_.clear();
  spellings_.clear();
  // The scan is emptied first, so reading again never mixes two listings; a nonzero error ends the
  // read before any name is matched.
  if (int error = board.Entries(&entries_)) return error;
  // Matched by the board directory's own index of the listing, as a lookup matches them.
  for (const std::string& name : BoardNames()) {
    std::vector<std::string> spellings;
    if (int error = board.Spellings(name, &spellings)) {
      // Names matched before the failure go too, so a caller never sees half a scan.
      entries_.clear();
      spellings_.clear();
      return error;
    }
    spellings_.emplace(name, std::move(spellings));
  }
  return 0;
}

const std::vector<std::string>& BoardScan::Spellings(std::string_view board_name) const {
  // Static because a reference is returned: it must outlive the call for a name the map lacks.
  static const std::vector<std::string> kNone;
  auto found = spellings_.find(board_name);
  return found == spellings_.end() ? kNone : found->second;
}

std::string BoardScan::Resolve(std::string_view board_name) const {
  const std::vector<std::string>& spellings = Spellings(board_name);
  if (spellings.empty()) return {};
  if (std::find(spellings.begin(), spellings.end(), board_name) != spellings.end()) {
    return std::string(board_name);
  }
  // Without an exact match the first in byte order wins: of Kesmor.dat and kesmor.dat it is
  // Kesmor.dat, as K (0x4B) sorts before k (0x6B).
  return spellings.front();
}

BulletinTable ReadBulletinTable(const BoardDirectory& board) {
  BulletinTable table;
  DosTextFile data_file;
  CheckIo(data_file.OpenRead(board, kDataFileName), Place(part::kStartup, step::kOpen));
  for (int n = 1; n <= kSlotCount; ++n) LoadSlot(data_file, n, table);
  // The close is checked too, so a table is returned only after it succeeded.
  CheckIo(data_file.Close(), Place(part::kStartup, step::kClose));
  return table;
}

std::string_view EntryKind(const FileStatus& status) {
  if (S_ISREG(status.mode)) return "file";
  // Seen only when the status is of the link itself; one that followed the link carries its
  // target's mode.
  if (S_ISLNK(status.mode)) return "symlink";
  if (S_ISDIR(status.mode)) return "directory";
  if (S_ISFIFO(status.mode)) return "named pipe";
  if (S_ISSOCK(status.mode)) return "socket";
  if (S_ISCHR(status.mode)) return "character device";
  if (S_ISBLK(status.mode)) return "block device";
  return "special file";
}

}  // namespace kesmor
