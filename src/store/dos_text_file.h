// A DOS text file, read or written line by line, replaced whole when written.
#ifndef KESMOR_STORE_DOS_TEXT_FILE_H_
#define KESMOR_STORE_DOS_TEXT_FILE_H_

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/board_directory.h"
#include "store/dos_errors.h"
#include "store/file_system.h"
#include "store/replacement_file.h"

namespace kesmor {

// A DOS text file, read or written line by line. Every operation answers with a DOS error number,
// 0 for success, for CheckIo.
//
// Writing is atomic (ReplacementFile): Create makes a new file beside the named one and Flush (or
// Close) puts it in the named file's place by rename, so at any moment the named file is either the
// old one whole or the new one whole. A file destroyed without Flush or Close leaves the old file
// as it was. Lines written are held in memory until the flush.
class DosTextFile {
 public:
  DosTextFile() = default;
  ~DosTextFile();
  DosTextFile(const DosTextFile&) = delete;
  DosTextFile& operator=(const DosTextFile&) = delete;

  // How much of the file one read takes.
  static constexpr std::size_t kReadBlock = std::size_t{64} * 1024;

  // Opens an existing file for reading, through BoardDirectory::OpenForReading: a symlink the
  // protected-symlinks rule refuses, or anything but a regular file, gives error 5.
  int OpenRead(const BoardDirectory& directory, std::string_view name);
  // Reads the next line: up to `max` bytes of it into `line`, skipping the rest of the line and its
  // line end (CR, and an LF right after it). An LF alone is an ordinary byte. At byte 26 or the end
  // of the file the data ends: this and every later read give an empty line. The file is read in
  // blocks, whatever the length of its lines.
  int ReadLine(std::size_t max, std::string* line);

  // Creates the file anew for writing. An existing file that is read-only gives error 5 and stays
  // untouched, as does a name outside the board directory. When no hidden name is free for the
  // new file it ends the program (EndForTakenNames, 0160:0201).
  int Create(const BoardDirectory& directory, std::string_view name);
  // Writes the bytes, then CR LF.
  int WriteLine(std::string_view bytes);
  // Writes the bytes as they are.
  int Write(std::string_view bytes);
  // Hands everything written to the disk; the first flush after Create replaces the named file.
  // In a unit the board's work flushes it instead (BoardWork::Flush), keeping the original first.
  int Flush();
  // The first half of a flush: what was written goes to the new file, which must still be one
  // that may replace the named file (error 5 for one made read-only meanwhile). A DOS error
  // number.
  int Stage();
  // The new file, staged, for the second half: its Sync and Commit.
  ReplacementFile& replacement() { return out_; }

  // Closes the file, flushing first when it was open for writing.
  int Close();

  bool is_open() const { return in_.is_open() || out_.is_open(); }

 private:
  void Discard();
  // Makes sure unread bytes are in the buffer, reading the next block when none are; `*more` is
  // false at the end of the file. Gives a DOS error number.
  int Fill(bool* more);
  // While the rest of a line is skipped: steps over a hole of a sparse file (its zero bytes are
  // no line end), to the next data or the end. Gives a DOS error number.
  int SkipHole();

  FileSystem* files_ = nullptr;
  OpenFile in_;
  std::vector<char> block_;  // bytes read; those from block_start_ to block_end_ not yet taken
  std::size_t block_start_ = 0;
  std::size_t block_end_ = 0;
  std::uint64_t offset_ = 0;  // of the file's bytes after the block
  bool at_end_ = false;
  bool after_cr_ = false;  // the last line ended at a CR: an LF next belongs to it
  ReplacementFile out_;
  std::string pending_;  // written, not yet flushed
  std::filesystem::path target_;
};

}  // namespace kesmor

#endif  // KESMOR_STORE_DOS_TEXT_FILE_H_
