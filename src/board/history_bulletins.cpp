// The table before a history entry, read from the KESMOR.DAT kept for it, and its slots.
#include "board/history_bulletins.h"

#include <strings.h>

#include <array>
#include <cerrno>
#include <string_view>

#include "base/board_names.h"
#include "board/bulletin_table.h"
#include "store/board_directory.h"

namespace kesmor {
namespace {

constexpr std::size_t kMostRead = std::size_t{64} * 1024;

// The table's twenty lines as the program reads them: each line's first 30 bytes, padded with
// spaces; lines past the data are blank.
std::array<std::string, kSlotCount> Lines(std::string_view bytes) {
  std::array<std::string, kSlotCount> lines;
  std::size_t at = 0;
  for (std::string& line : lines) {
    std::string text;
    while (at < bytes.size() && bytes[at] != '\r' && bytes[at] != '\x1a') {
      text.push_back(bytes[at++]);
    }
    if (at < bytes.size() && bytes[at] == '\r') {
      ++at;
      if (at < bytes.size() && bytes[at] == '\n') ++at;
    } else {
      at = bytes.size();  // the end of the data
    }
    line = PadDescription(text);
  }
  return lines;
}

int ReadKept(FileSystem& files, int history, const std::string& file, std::string* bytes) {
  return ReadStart(files, history, file, kMostRead, bytes);
}

// The slots the entry touched, each as the table's bytes give it.
std::vector<BulletinBefore> Touched(const HistoryEntry& entry, std::string_view bytes) {
  const std::array<std::string, kSlotCount> lines = Lines(bytes);
  std::vector<BulletinBefore> bulletins;
  for (int n = 1; n <= kSlotCount; ++n) {
    if ((entry.entry.slots >> (n - 1) & 1U) == 0) continue;
    const std::string& line = lines[static_cast<std::size_t>(n - 1)];
    BulletinBefore bulletin{n, line == kEmptySlotMarker, ""};
    if (!bulletin.free) {
      const std::size_t end = line.find_last_not_of(' ');
      bulletin.description = end == std::string::npos ? "" : line.substr(0, end + 1);
    }
    bulletins.push_back(std::move(bulletin));
  }
  return bulletins;
}

bool IsDataFile(const std::string& name) { return ::strcasecmp(name.c_str(), kDataFileName) == 0; }

// The KESMOR.DAT entry keeps, read into `bytes` while it is as the entry kept it; false when it
// keeps none or it cannot be read so.
bool ReadKeptTable(FileSystem& files, int history, const HistoryEntry& entry, std::string* bytes,
                   FileStatus* status = nullptr) {
  for (const JournalRecord& kept : entry.kept) {
    if (!IsDataFile(kept.name) || !HoldsOriginal(files, history, entry, kept)) continue;
    const std::string file = HistoryOriginalFileName(entry.name.number, kept.name);
    if (status != nullptr && files.StatEntry(history, file, status) != 0) return false;
    return ReadKept(files, history, file, bytes) == 0;
  }
  return false;
}

}  // namespace

std::optional<std::vector<BulletinBefore>> BulletinsBefore(const BoardDirectory& board, int history,
                                                           const HistoryView& view,
                                                           const HistoryEntry& entry) {
  FileSystem& files = board.files();
  std::string bytes;
  if (ReadKeptTable(files, history, entry, &bytes)) return Touched(entry, bytes);
  // An undo took the table back to the board: the table an undo of the entry left is the one
  // before the entry, on the board still or kept by a later entry.
  for (const HistoryEntry& undo : view.entries) {
    if (undo.entry.undoes != entry.name.number) continue;
    for (const JournalRecord& left : undo.left) {
      if (!IsDataFile(left.name) || left.absent) continue;
      FileStatus status;
      if (files.StatEntry(board.handle(), left.name, &status) == 0 && status.regular() &&
          status.inode == left.inode && status.size == left.size &&
          ReadKept(files, board.handle(), left.name, &bytes) == 0) {
        return Touched(entry, bytes);
      }
      for (const HistoryEntry& later : view.entries) {
        if (later.name.number <= undo.name.number) continue;
        if (ReadKeptTable(files, history, later, &bytes, &status) && status.inode == left.inode &&
            status.size == left.size) {
          return Touched(entry, bytes);
        }
      }
    }
  }
  return std::nullopt;
}

}  // namespace kesmor
