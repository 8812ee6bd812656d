// The program's one way of replacing a file: written beside it, then renamed over it.
#ifndef KESMOR_STORE_REPLACEMENT_FILE_H_
#define KESMOR_STORE_REPLACEMENT_FILE_H_

#include <filesystem>
#include <string_view>

#include "store/board_directory.h"
#include "store/file_system.h"

namespace kesmor {

// The program's one way of replacing a file. The new content goes to a file created exclusively
// beside the target under a hidden name of its own (HiddenKind::kNew, the next number when one is
// taken), written through that descriptor; Commit syncs it (unless Sync did since the last
// write), renames it over the target (a symlink under the target's name is replaced, never
// followed) and syncs the directory, unless told the directory is synced later. Whatever is to be
// done before the target is replaced (a unit keeping the original) is its caller's, between Sync
// and Commit. Until Commit the target is untouched; a file destroyed uncommitted removes what it
// wrote. The hidden name is renamed or removed only while it is still the file written (device and
// inode of the open descriptor): another entry put in its place fails the Commit (EACCES) and is
// left alone. All calls give 0 or an errno value.
class ReplacementFile {
 public:
  ReplacementFile() = default;
  ~ReplacementFile();
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  // Creates the beside-file in the board directory (`target` is relative to it), through the
  // board's file system; the names it makes and removes there are the board's own changes. The new
  // file belongs to the user doing the work; it keeps the permission bits and group of the file it
  // will replace only when that file was this user's too (never its set-ID bits), and otherwise
  // has the mode any new file gets (0666 less the umask): another user's file left in the way
  // passes on neither its owner nor its mode. On a board its operators share the file is then
  // given to the board's group, readable and writable by it (BoardOperators::Share). When every
  // hidden name up to kHiddenNameTries is taken it gives EEXIST, and `taken()` is the last one
  // tried.
  int Open(const BoardDirectory& board, const std::filesystem::path& target);
  int Write(std::string_view bytes);
  // Appends up to `max` bytes read from `in` at its offset (FileSystem::CopyRange); `*copied` is
  // the count, 0 at the end of `in`.
  int CopyFrom(int in, std::size_t max, std::size_t* copied);
  // Syncs what was written since the last Sync, renames into place and, with `sync_directory`,
  // syncs the directory. The descriptor stays open on the file, now under the target's name.
  // `replaced()` tells whether the rename happened when a later step failed. After the rename it
  // only syncs what was written since.
  int Commit(bool sync_directory = true);
  // Hands what was written to the disk.
  int Sync();
  // Closes the descriptor; an uncommitted beside-file is removed.
  int Close();

  bool is_open() const { return fd_ >= 0; }
  bool replaced() const { return replaced_; }
  const std::filesystem::path& target() const { return target_; }
  // The directory the file is written in.
  int directory() const { return at_; }
  // After an Open that found no free hidden name: the last name tried; empty otherwise.
  const std::filesystem::path& taken() const { return taken_; }

 private:
  void Abandon();
  // 0 while the hidden name is the file open at fd_; EACCES (the name forgotten) when another
  // entry took it, or the failure to tell.
  int CheckBeside();

  const BoardDirectory* board_ = nullptr;
  FileSystem* files_ = nullptr;
  int at_ = -1;
  int fd_ = -1;
  bool replaced_ = false;
  bool written_ = false;  // bytes written since the last sync
  bool synced_ = false;   // synced since the last write
  std::filesystem::path target_;
  std::filesystem::path beside_;
  std::filesystem::path taken_;
};

}  // namespace kesmor

#endif  // KESMOR_STORE_REPLACEMENT_FILE_H_
