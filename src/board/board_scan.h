// One listing of the board directory matched against the board's names; the table read.
#ifndef KESMOR_BOARD_BOARD_SCAN_H_
#define KESMOR_BOARD_BOARD_SCAN_H_

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "board/bulletin_table.h"
#include "store/board_directory.h"
#include "store/file_system.h"

namespace kesmor {

// A command's listing of the board directory (BoardDirectory::Entries), matched against the
// board's own names by the directory's one index of it (BoardDirectory::Spellings), as
// BoardDirectory::Resolve matches a name (the upper-case entry first, else
// the first in byte order of those differing from it only in letter case). However many other
// entries the directory holds, the board's names and every lookup of the command cost this one
// listing, never one each.
class BoardScan {
 public:
  // Takes the board's listing (made now through the board's file system when the command has
  // none): 0, or the errno value of a listing that failed (the scan then holds nothing).
  int Read(const BoardDirectory& board);

  // The entry one of BoardNames() resolves to; empty when there is none.
  std::string Resolve(std::string_view board_name) const;
  // Every entry whose name differs from the board name only in letter case, the name itself
  // included, in byte order; empty when there is none.
  const std::vector<std::string>& Spellings(std::string_view board_name) const;
  // Every entry of the directory, in no particular order.
  const std::vector<std::string>& entries() const { return entries_; }

 private:
  std::vector<std::string> entries_;
  std::map<std::string, std::vector<std::string>, std::less<>> spellings_;
};

// The twenty descriptions of KESMOR.DAT, read as start-up reads them. A file that cannot be read
// ends the program through FatalError, with start-up's places (0110:0100 open, 0130:03nn read);
// so does a KESMOR.DAT that is a symlink of another user's (error 5 at the open), never read.
BulletinTable ReadBulletinTable(const BoardDirectory& board);

// What an entry is, in a word or two for messages and listings: "file", "symlink", "directory",
// "named pipe", "socket", "character device", "block device".
std::string_view EntryKind(const FileStatus& status);

}  // namespace kesmor

#endif  // KESMOR_BOARD_BOARD_SCAN_H_
