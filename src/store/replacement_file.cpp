// A replacement file: made exclusively under a hidden name, then committed over its target.
#include "store/replacement_file.h"

#include <unistd.h>

#include <cerrno>

#include "store/hidden_names.h"

namespace kesmor {
namespace {

// Gives the new file open at `fd` the permission bits and group of the regular file it is about
// to replace, as a rewrite in place would keep them, when that file is this user's own; never the
// set-user-ID, set-group-ID or sticky bits. Nothing when there is no such file, when it is another
// user's (planted in a shared directory, its mode is no one's choice here), or for a symlink
// (its target is never looked at).
void KeepAttributesOf(FileSystem& files, int at, const std::filesystem::path& replaced, int fd) {
  FileStatus info;
  if (files.StatEntry(at, replaced, &info) != 0 || !info.regular()) return;
  if (info.owner != ::geteuid()) return;
  // A failure leaves the new file this user's own, with the umask's mode: no one gains by it.
  files.SetOwnerAndMode(fd, info.owner, info.group, info.mode & 0777);
}

}  // namespace

ReplacementFile::~ReplacementFile() { Abandon(); }

void ReplacementFile::Abandon() {
  Close();
  replaced_ = false;
  written_ = false;
  synced_ = false;
}

int ReplacementFile::CheckBeside() {
  FileStatus written;
  FileStatus there;
  if (int error = files_->StatOpen(fd_, &written)) return error;
  if (int error = files_->StatEntry(at_, beside_, &there)) return error;
  if (there.regular() && there.SameFileAs(written)) return 0;
  // Someone else's entry now: not ours to rename or remove.
  beside_.clear();
  return EACCES;
}

int ReplacementFile::Open(const BoardDirectory& board, const std::filesystem::path& target) {
  FileSystem& files = board.files();
  const int at = board.handle();
  const BoardOperators& operators = board.operators();
  Abandon();
  board_ = &board;
  files_ = &files;
  at_ = at;
  target_ = target;
  taken_.clear();
  for (unsigned n = 1; n <= kHiddenNameTries; ++n) {
    const std::filesystem::path beside = HiddenPath(target, HiddenKind::kNew, n);
    int fd = -1;
    const int error = board.CreateExclusive(beside, kNewFileMode, &fd);
    if (error == EEXIST) continue;
    if (error != 0) return error;
    fd_ = fd;
    beside_ = beside;
    KeepAttributesOf(files, at, target, fd);
    // On a board its operators share, the file stays theirs to write, whoever replaces it next.
    if (int shared = operators.Share(files, fd)) {
      Abandon();
      return shared;
    }
    return 0;
  }
  taken_ = HiddenPath(target, HiddenKind::kNew, kHiddenNameTries);
  return EEXIST;
}

int ReplacementFile::Write(std::string_view bytes) {
  if (fd_ < 0) return EBADF;
  if (bytes.empty()) return 0;
  written_ = true;
  synced_ = false;
  return files_->Write(fd_, bytes.data(), bytes.size());
}

int ReplacementFile::CopyFrom(int in, std::size_t max, std::size_t* copied) {
  *copied = 0;
  if (fd_ < 0) return EBADF;
  written_ = true;
  synced_ = false;
  return files_->CopyRange(in, fd_, max, copied);
}

int ReplacementFile::Commit(bool sync_directory) {
  if (fd_ < 0) return EBADF;
  // Once in place, only what was written since needs the disk.
  if (replaced_) return written_ ? Sync() : 0;
  if (!synced_) {
    if (int error = Sync()) return error;
  }
  if (int error = CheckBeside()) return error;
  if (int error = board_->Rename(beside_, target_)) return error;
  replaced_ = true;
  if (!sync_directory) return 0;
  return files_->SyncDirectory(at_, target_.parent_path());
}

int ReplacementFile::Sync() {
  if (fd_ < 0) return EBADF;
  if (int error = files_->Sync(fd_)) return error;
  written_ = false;
  synced_ = true;
  return 0;
}

int ReplacementFile::Close() {
  if (fd_ < 0) return 0;
  // An uncommitted beside-file is removed, while its name is still the file written.
  const bool remove = !replaced_ && !beside_.empty() && CheckBeside() == 0;
  const int error = files_->Close(fd_);
  fd_ = -1;
  if (remove) board_->Unlink(beside_);
  beside_.clear();
  return error;
}

}  // namespace kesmor
