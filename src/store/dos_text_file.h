#ifndef KESMOR_STORE_DOS_TEXT_FILE_H_
#define KESMOR_STORE_DOS_TEXT_FILE_H_

#include <cstddef>
#include <cstdio>
#include <filesystem>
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
// symlink is never read-only: it is replaced, never followed.
bool IsReadOnly(const std::filesystem::path& path);

// True when the name leads, through symlinks, to something other than a regular file: a directory,
// a named pipe, a device or a socket. Such a file is refused as a directory is (error 5): never
// opened for its data, never replaced, never deleted. False when nothing is there.
bool IsSpecialFile(const std::filesystem::path& path);

// True when anything at all is under the name, a symlink included (never followed).
bool HasEntry(const std::filesystem::path& path);

// Gives the new file open at `fd` the permissions, owner and group of the file it is about to
// replace, as a rewrite in place would keep them (the owner only where this user may give files
// away). Does nothing when there is no such file, or when the name is not a regular file (a
// symlink's target is never looked at).
void KeepAttributesOf(const std::filesystem::path& replaced, int fd);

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
  // given, so a new file gets the name as spelled.
  std::filesystem::path Resolve(std::string_view dos_name) const;

  // Until ReleaseAll, a name differing from `path`'s only in case stands for `path`, there or not:
  // while the program has a board file out of the way, another entry whose name differs only in
  // case must not pass for it. `path` is one that Resolve gave.
  void Hold(const std::filesystem::path& path);
  void ReleaseAll() { held_.clear(); }

  // The questions the operations ask about names; none of them fails, an unreachable name is
  // simply not there. Exists: anything at all is under the name (a file that cannot be read, a
  // directory, a dangling link). SameFile: both names lead to one existing file. CanRead: the name
  // is a regular file that opens for reading (a named pipe is not, and never blocks the question).
  bool Exists(std::string_view dos_name) const;
  bool SameFile(std::string_view a, std::string_view b) const;
  bool CanRead(std::string_view dos_name) const;
  // Both names resolve to one path, whether or not anything is there.
  bool SameName(std::string_view a, std::string_view b) const;
  // Nothing is under the name, or what is there may be replaced or deleted: a regular file (or a
  // symlink, replaced never followed) that is not read-only.
  bool Replaceable(std::string_view dos_name) const;

 private:
  std::string HeldOrMatchingEntry(const std::filesystem::path& directory,
                                  const std::string& part) const;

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

  // Opens an existing file for reading.
  int OpenRead(const BoardDirectory& directory, std::string_view name);
  // Reads the next line: up to `max` bytes of it into `line`, skipping the rest of the line and its
  // line end (CR, and an LF right after it). An LF alone is an ordinary byte. At byte 26 or the end
  // of the file the data ends: this and every later read give an empty line.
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

  bool is_open() const { return file_ != nullptr || out_.is_open(); }

 private:
  void Discard();

  std::FILE* file_ = nullptr;
  bool at_end_ = false;
  ReplacementFile out_;
  ReplaceObserver* observer_ = nullptr;
  std::string pending_;  // written, not yet flushed
  std::filesystem::path target_;
};

// Deletes a file. A missing file gives error 2; a read-only one error 5.
int DeleteDosFile(const BoardDirectory& directory, std::string_view name);

}  // namespace kesmor

#endif  // KESMOR_STORE_DOS_TEXT_FILE_H_
