#include "store/board_index.h"

#include <algorithm>
#include <utility>

namespace kesmor {
namespace {

std::string UpperCase(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

// A name directly in the directory `at`: no directory part, neither "." nor "..".
bool SingleName(const std::filesystem::path& path) {
  const std::filesystem::path name = path.filename();
  return !name.empty() && name != "." && name != ".." && path.parent_path().empty() &&
         path.is_relative();
}

}  // namespace

int BoardIndex::Build(FileSystem& files, int board) {
  if (built_) return 0;
  std::vector<std::string> names;
  if (int error = files.ListDirectory(board, "", &names)) return error;
  spellings_.clear();
  spellings_.reserve(names.size());
  for (std::string& name : names) {
    std::vector<std::string>& same = spellings_[UpperCase(name)];
    same.push_back(std::move(name));
  }
  for (auto& [upper, same] : spellings_) {
    if (same.size() > 1) std::sort(same.begin(), same.end());
  }
  built_ = true;
  return 0;
}

void BoardIndex::Drop() {
  spellings_.clear();
  built_ = false;
}

std::vector<std::string> BoardIndex::Names() const {
  std::vector<std::string> names;
  for (const auto& [upper, same] : spellings_) names.insert(names.end(), same.begin(), same.end());
  return names;
}

const std::vector<std::string>& BoardIndex::Spellings(std::string_view name) const {
  static const std::vector<std::string> kNone;
  auto found = spellings_.find(UpperCase(name));
  return found == spellings_.end() ? kNone : found->second;
}

void BoardIndex::Enter(const std::string& name) {
  if (!built_) return;
  std::vector<std::string>& same = spellings_[UpperCase(name)];
  auto place = std::lower_bound(same.begin(), same.end(), name);
  if (place == same.end() || *place != name) same.insert(place, name);
}

void BoardIndex::Strike(const std::string& name) {
  auto found = spellings_.find(UpperCase(name));
  if (found == spellings_.end()) return;
  std::vector<std::string>& same = found->second;
  same.erase(std::remove(same.begin(), same.end(), name), same.end());
  if (same.empty()) spellings_.erase(found);
}

int IndexedFiles::Made(int error, int at, const std::filesystem::path& path) {
  if (error == 0 && at == board_ && SingleName(path)) index_.Enter(path.string());
  return error;
}

int IndexedFiles::OpenDirectory(int at, const std::filesystem::path& path, bool follow_links,
                                int* fd) {
  return inner_.OpenDirectory(at, path, follow_links, fd);
}

int IndexedFiles::ReadLink(int at, const std::filesystem::path& path, std::string* target) {
  return inner_.ReadLink(at, path, target);
}

int IndexedFiles::OpenRead(int at, const std::filesystem::path& path, bool follow_links, int* fd) {
  return inner_.OpenRead(at, path, follow_links, fd);
}

int IndexedFiles::Read(int fd, char* bytes, std::size_t max, std::size_t* got) {
  return inner_.Read(fd, bytes, max, got);
}

int IndexedFiles::Seek(int fd, std::uint64_t offset) { return inner_.Seek(fd, offset); }

int IndexedFiles::SeekData(int fd, std::uint64_t offset, std::uint64_t* data) {
  return inner_.SeekData(fd, offset, data);
}

int IndexedFiles::StatOpen(int fd, FileStatus* status) { return inner_.StatOpen(fd, status); }

int IndexedFiles::StatEntry(int at, const std::filesystem::path& path, FileStatus* status) {
  return inner_.StatEntry(at, path, status);
}

int IndexedFiles::StatTarget(int at, const std::filesystem::path& path, FileStatus* status) {
  return inner_.StatTarget(at, path, status);
}

int IndexedFiles::CheckWritable(int at, const std::filesystem::path& path) {
  return inner_.CheckWritable(at, path);
}

int IndexedFiles::ListDirectory(int at, const std::filesystem::path& directory,
                                std::vector<std::string>* names) {
  return inner_.ListDirectory(at, directory, names);
}

int IndexedFiles::CreateExclusive(int at, const std::filesystem::path& path, mode_t mode, int* fd) {
  return Made(inner_.CreateExclusive(at, path, mode, fd), at, path);
}

int IndexedFiles::Write(int fd, const char* bytes, std::size_t size) {
  return inner_.Write(fd, bytes, size);
}

int IndexedFiles::CopyRange(int in, int out, std::size_t max, std::size_t* copied) {
  return inner_.CopyRange(in, out, max, copied);
}

int IndexedFiles::SetOwnerAndMode(int fd, uid_t owner, gid_t group, mode_t mode) {
  return inner_.SetOwnerAndMode(fd, owner, group, mode);
}

int IndexedFiles::Sync(int fd) { return inner_.Sync(fd); }

int IndexedFiles::Close(int fd) { return inner_.Close(fd); }

int IndexedFiles::Rename(int at, const std::filesystem::path& from,
                         const std::filesystem::path& to) {
  return Made(inner_.Rename(at, from, to), at, to);
}

int IndexedFiles::RenameNoReplace(int at, const std::filesystem::path& from,
                                  const std::filesystem::path& to) {
  return Made(inner_.RenameNoReplace(at, from, to), at, to);
}

int IndexedFiles::Unlink(int at, const std::filesystem::path& path) {
  const int error = inner_.Unlink(at, path);
  if (error == 0 && at == board_ && SingleName(path)) index_.Strike(path.string());
  return error;
}

int IndexedFiles::Link(int at, const std::filesystem::path& from, const std::filesystem::path& to) {
  return Made(inner_.Link(at, from, to), at, to);
}

int IndexedFiles::SyncDirectory(int at, const std::filesystem::path& directory) {
  return inner_.SyncDirectory(at, directory);
}

int IndexedFiles::OpenLockFile(int at, const std::filesystem::path& path, mode_t mode, int* fd,
                               bool* created) {
  const int error = inner_.OpenLockFile(at, path, mode, fd, created);
  return error == 0 && *created ? Made(error, at, path) : error;
}

int IndexedFiles::LockFile(int fd, LockHolder* holder) { return inner_.LockFile(fd, holder); }

}  // namespace kesmor
