#include "store/replacement_file.h"

#include <cerrno>

#include "store/dos_text_file.h"
#include "store/hidden_names.h"

namespace kesmor {
namespace {

// Enough tries to step over any names planted in the way.
constexpr unsigned kMaxTries = 1000;

}  // namespace

ReplacementFile::~ReplacementFile() { Abandon(); }

void ReplacementFile::Abandon() {
  if (fd_ >= 0) {
    files_->Close(fd_);
    fd_ = -1;
  }
  if (!replaced_ && !beside_.empty()) files_->Unlink(beside_);
  beside_.clear();
  replaced_ = false;
}

int ReplacementFile::Open(FileSystem& files, const std::filesystem::path& target) {
  Abandon();
  files_ = &files;
  target_ = target;
  for (unsigned n = 1; n <= kMaxTries; ++n) {
    const std::filesystem::path beside = HiddenPath(target, HiddenKind::kNew, n);
    int fd = -1;
    const int error = files.CreateExclusive(beside, &fd);
    if (error == EEXIST) continue;
    if (error != 0) return error;
    fd_ = fd;
    beside_ = beside;
    KeepAttributesOf(target, fd);
    return 0;
  }
  return EEXIST;
}

int ReplacementFile::Write(std::string_view bytes) {
  if (fd_ < 0) return EBADF;
  if (bytes.empty()) return 0;
  return files_->Write(fd_, bytes.data(), bytes.size());
}

int ReplacementFile::CopyFrom(int in, std::size_t max, std::size_t* copied) {
  *copied = 0;
  if (fd_ < 0) return EBADF;
  return files_->CopyRange(in, fd_, max, copied);
}

int ReplacementFile::Commit(ReplaceObserver* observer) {
  if (fd_ < 0) return EBADF;
  if (replaced_) return Sync();
  if (int error = files_->Sync(fd_)) return error;
  if (observer != nullptr) {
    if (int error = observer->BeforeReplace(target_)) return error;
  }
  if (int error = files_->Rename(beside_, target_)) return error;
  replaced_ = true;
  return files_->SyncDirectory(target_.parent_path());
}

int ReplacementFile::Sync() {
  if (fd_ < 0) return EBADF;
  return files_->Sync(fd_);
}

int ReplacementFile::Close() {
  if (fd_ < 0) return 0;
  const int error = files_->Close(fd_);
  fd_ = -1;
  if (!replaced_ && !beside_.empty()) files_->Unlink(beside_);
  beside_.clear();
  return error;
}

}  // namespace kesmor
