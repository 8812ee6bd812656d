// KESMOR.DAT's bytes judged: its first fault, and the misread byte a save would lose lines by.
#include "board/data_file_shape.h"

#include <vector>

#include "base/board_names.h"
#include "store/dos_text_file.h"

namespace kesmor {

// Judges the data file in two ways. DataFileFault holds bytes in memory to the exact layout and
// words the first departure from it. FindMisread streams an open file and looks only for a line
// feed or byte 26 inside the twenty lines, whatever their length; DataFileMisreadRefusal turns its
// find into the message that refuses a save.
std::optional<std::string> DataFileFault(std::string_view bytes, std::uint64_t size) {
  std::size_t at = 0;
  for (int k = 1; k <= kSlotCount; ++k) {
    const std::string line = "line " + std::to_string(k);
    // With three good lines of 32 bytes, the fourth pass starts at 96 and reports an end after 3
    // lines; an empty file reports 0.
    if (at >= bytes.size()) {
      return "it ends after " + std::to_string(k - 1) + " lines (" + std::to_string(size) +
             " bytes, not 640)";
    }
    const std::size_t end = bytes.find('\r', at);
    const std::string_view text =
        bytes.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
    // Stray bytes are looked for before the length, so a line ended by LF alone is reported for
    // its line feed and not as too long.
    if (text.find('\n') != std::string_view::npos) return line + " holds a line feed";
    if (text.find('\x1a') != std::string_view::npos) {
      return line + " holds an end-of-file byte (26)";
    }
    if (end == std::string_view::npos) {
      // No CR in the bytes read: the line runs past them, or the file ends in it.
      return line + (text.size() > kDescriptionLength ? " holds more than 30 characters"
                                                      : " does not end with CR LF");
    }
    if (text.size() != kDescriptionLength) {
      return line + " holds " + std::to_string(text.size()) + " characters, not 30";
    }
    if (end + 1 >= bytes.size() || bytes[end + 1] != '\n') {
      return line + " ends with CR without LF";
    }
    // Steps over the CR and LF: a good first line has its CR at 30, so the second starts at 32.
    at = end + 2;
  }
  // Uses the file's size, as the bytes given may be only its beginning.
  if (size > kDataFileBytes) {
    return std::to_string(size - kDataFileBytes) + " bytes follow line 20";
  }
  return std::nullopt;
}

std::string MisreadFault(const Misread& misread) {
  return "line " + std::to_string(misread.line) +
         (misread.byte == '\n' ? " holds a line feed" : " holds an end-of-file byte (26)");
}

int FindMisread(FileSystem& files, int fd, std::optional<Misread>* found) {
  std::vector<char> block(DosTextFile::kReadBlock);
  int line = 1;
  bool after_cr = false;
  for (;;) {
    std::size_t got = 0;
    if (int error = files.Read(fd, block.data(), block.size(), &got)) return error;
    if (got == 0) return 0;
    for (std::size_t i = 0; i < got; ++i) {
      const char c = block[i];
      if (after_cr) {
        after_cr = false;
        if (c == '\n') continue;
      }
      if (line > kSlotCount) return 0;
      if (c == '\r') {
        ++line;
        after_cr = true;
      } else if (c == '\n' || c == '\x1a') {
        *found = Misread{line, c};
        return 0;
      }
    }
  }
}

std::string DataFileMisreadRefusal(const BoardDirectory& board) {
  int error = 0;
  const std::filesystem::path path = board.Resolve(kDataFileName, &error);
  // An empty text means no refusal, and a file that cannot be resolved, opened or read gives it
  // too.
  if (error != 0) return "";
  OpenFile file;
  FileStatus status;
  if (board.OpenForReading(path, &file, &status) != 0) return "";
  std::optional<Misread> misread;
  if (FindMisread(board.files(), file.fd(), &misread) != 0 || !misread) return "";
  return std::string(kDataFileName) + " " + MisreadFault(*misread) +
         ": a save would lose descriptions, so nothing was changed (kesmor check tells what to "
         "mend)";
}

}  // namespace kesmor
