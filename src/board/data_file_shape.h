// KESMOR.DAT's shape: what is wrong first with its bytes, and the rule against a misread save.
#ifndef KESMOR_BOARD_DATA_FILE_SHAPE_H_
#define KESMOR_BOARD_DATA_FILE_SHAPE_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "board/bulletin_table.h"
#include "store/board_directory.h"
#include "store/file_system.h"

namespace kesmor {

// KESMOR.DAT's shape: what is wrong first with its bytes (check), and the misread rule that
// refuses every subcommand that changes a board whose table a save would lose descriptions of.

// Twenty lines of 30 characters, each ending CR LF.
inline constexpr std::size_t kDataFileBytes = kSlotCount * (kDescriptionLength + 2);

// What is wrong first with KESMOR.DAT's bytes (at most its first 641), or nothing. `size` is the
// whole file's.
std::optional<std::string> DataFileFault(std::string_view bytes, std::uint64_t size);

// A byte in one of KESMOR.DAT's twenty lines that the table's reading takes otherwise than a
// line of its own: an LF alone is an ordinary byte, so the lines on both sides of it become one
// and every later slot reads the line after its own; byte 26 ends the data, so every later slot
// reads as blank. A save of what was read loses descriptions either way.
struct Misread {
  int line = 0;
  char byte = 0;
};

// The misread byte and its line, as a finding or a refusal tells it: "line 4 holds a line feed".
std::string MisreadFault(const Misread& misread);

// Reads the open data file as DosTextFile::ReadLine does (a CR ends a line, an LF right after it
// belongs to that end) up to the end of line 20, however long its lines. Gives 0 or the errno
// value; `found` holds the first misread byte, nothing when a save would keep every description.
int FindMisread(FileSystem& files, int fd, std::optional<Misread>* found);

// For the subcommands that change the board: the one line that refuses the change when a save of
// KESMOR.DAT, read as the table's reading reads it, would lose descriptions (a line feed, which
// runs two lines together, or byte 26, which ends the data, in one of its twenty lines); empty
// when a save keeps every description or the file cannot be read (its reading reports that).
std::string DataFileMisreadRefusal(const BoardDirectory& board);

}  // namespace kesmor

#endif  // KESMOR_BOARD_DATA_FILE_SHAPE_H_
