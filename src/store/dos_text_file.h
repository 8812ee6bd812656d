#ifndef KESMOR_STORE_DOS_TEXT_FILE_H_
#define KESMOR_STORE_DOS_TEXT_FILE_H_

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/file_system.h"
#include "store/replacement_file.h"

namespace kesmor {

// DOS error numbers, as CheckIo reports them.
inline constexpr int kDosFileNotFound = 2;
inline constexpr int kDosPathNotFound = 3;
inline constexpr int kDosTooManyOpenFiles = 4;
inline constexpr int kDosAccessDenied = 5;
inline constexpr int kDosDiskFull = 101;
inline constexpr int kDosWriteProtected = 150;
inline constexpr int kDosDriveNotReady = 152;
inline constexpr int kDosGeneralFailure = 162;

// The DOS error number for a POSIX errno value.
int DosErrorFromErrno(int error);

// True when the file exists and has no write permission bits, the DOS read-only attribute, which
// protects it whoever runs the program, root included; or when this user may not write it. A
// symlink is never read-only: it is replaced, never followed. A file the file system fails to
// tell of (an I/O error) counts as read-only: it is left alone.
bool IsReadOnly(FileSystem& files, const std::filesystem::path& path);

// True when the name leads, through symlinks, to something other than a regular file: a directory,
// a named pipe, a device or a socket. Such a file is refused as a directory is (error 5): never
// opened for its data, never replaced, never deleted. False when nothing is there; true when the
// file system fails to tell.
bool IsSpecialFile(FileSystem& files, const std::filesystem::path& path);

// True when anything at all is under the name, a symlink included (never followed), or when the
// file system fails to tell (an I/O error); false when the name leads nowhere.
bool HasEntry(FileSystem& files, const std::filesystem::path& path);

// What the entry under a name is to a step that would replace or delete it.
enum class EntryState {
  kNone,         // nothing is there
  kReplaceable,  // a regular file that is not read-only, or a symlink (replaced, never followed)
  kLeftAlone,    // read-only, or not a regular file: the step refuses it
  kUnknown,      // the file system failed to tell
};
EntryState StateOf(FileSystem& files, const std::filesystem::path& path);

// The board directory: every name the program uses is resolved in it the way DOS resolves names.
class BoardDirectory {
 public:
  // Files are changed through `files`: the file system itself unless a test gives its twin.
  explicit BoardDirectory(std::filesystem::path root, FileSystem& files = PosixFiles());

  const std::filesystem::path& root() const { return root_; }
  FileSystem& files() const { return *files_; }
  void set_files(FileSystem& files) { files_ = &files; }
  // True when the path names an entry directly in the board directory: the only places the
  // program writes.
  bool Contains(const std::filesystem::path& path) const;

  // The path a DOS name stands for. "\" and "/" both separate directories; a relative name lies in
  // the board directory. Each part of the name matches an existing entry: the entry in DOS
  // upper-case form first, then the spelling given, then one that differs only in letter case;
  // failing those, the same for the UTF-8 form of the code page 437 bytes given. A held entry
  // (Hold) wins over all of them, there or not. A part that matches nothing keeps the spelling
  // given, so a new file gets the name as spelled. A directory listing that fails on the way
  // stores its errno value in `error` (when given; 0 otherwise): the path is then not to be used.
  std::filesystem::path Resolve(std::string_view dos_name, int* error = nullptr) const;

  // Opens the file under `path` for reading, a regular file only (a pipe, device or socket is
  // never opened: EACCES). A symlink is followed only as Linux's protected-symlinks rule would:
  // in the board directory, and in any directory others may write (sticky, or writable by group
  // or others), only a link owned by this user or by the directory's owner; any other is refused
  // (EACCES), as is a file that changed between the checks and the open. Gives 0 or the errno
  // value; on success the descriptor is in `file` and what it is in `status`.
  int OpenForReading(const std::filesystem::path& path, OpenFile* file, FileStatus* status) const;
  // 0 when the symlink under `path` (whose lstat is `link`) may be followed by that rule, else
  // EACCES or the failure to stat its directory.
  int MayFollow(const std::filesystem::path& path, const FileStatus& link) const;

  // Until ReleaseAll, a name differing from `path`'s only in case stands for `path`, there or not:
  // while the program has a board file out of the way, another entry whose name differs only in
  // case must not pass for it. `path` is one that Resolve gave.
  void Hold(const std::filesystem::path& path);
  void ReleaseAll() { held_.clear(); }

  // The questions the operations ask about names; none of them fails, an unreachable name is
  // simply not there. Exists: anything at all is under the name (a file that cannot be read, a
  // directory, a dangling link). SameFile: both names lead to one existing file. CanRead: the name
  // is a regular file that OpenForReading opens (a named pipe is not, and never blocks the
  // question).
  bool Exists(std::string_view dos_name) const;
  bool SameFile(std::string_view a, std::string_view b) const;
  bool CanRead(std::string_view dos_name) const;
  // Both names resolve to one path, whether or not anything is there.
  bool SameName(std::string_view a, std::string_view b) const;
  // Nothing is under the name, or what is there may be replaced or deleted: a regular file (or a
  // symlink, replaced never followed) that is not read-only.
  bool Replaceable(std::string_view dos_name) const;

 private:
  std::string HeldOrMatchingEntry(const std::filesystem::path& directory, const std::string& part,
                                  int* error) const;
  std::optional<std::string> FindEntry(const std::filesystem::path& directory,
                                       const std::string& spelling, int* error) const;

  std::filesystem::path root_;
  FileSystem* files_;
  std::vector<std::filesystem::path> held_;
};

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
  // untouched, as does a name outside the board directory. `observer` is told just before the new
  // file replaces the named one (a running unit keeps the original).
  int Create(const BoardDirectory& directory, std::string_view name,
             ReplaceObserver* observer = nullptr);
  // Writes the bytes, then CR LF.
  int WriteLine(std::string_view bytes);
  // Writes the bytes as they are.
  int Write(std::string_view bytes);
  // Hands everything written to the disk; the first flush after Create replaces the named file.
  int Flush();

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
  ReplaceObserver* observer_ = nullptr;
  std::string pending_;  // written, not yet flushed
  std::filesystem::path target_;
};

// Deletes a file. A missing file gives error 2; a read-only one error 5.
int DeleteDosFile(const BoardDirectory& directory, std::string_view name);

}  // namespace kesmor

#endif  // KESMOR_STORE_DOS_TEXT_FILE_H_
