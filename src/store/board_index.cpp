// The board directory's index of names, and the file system that enters the program's changes.
#include "store/board_index.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "base/board_names.h"

namespace kesmor {
namespace {

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// FNV-1a over the upper-case form.
std::size_t FoldedHash(std::string_view name) {
  std::uint64_t hash = 14695981039346656037ull;
  for (char c : name) {
    hash ^= static_cast<unsigned char>(Upper(c));
    hash *= 1099511628211ull;
  }
  return static_cast<std::size_t>(hash);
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
  names_ = std::move(names);
  std::size_t size = 16;
  while (size < 2 * names_.size()) size *= 2;
  table_.assign(size, 0);
  for (std::size_t n = 0; n < names_.size(); ++n) Place(n);
  built_ = true;
  return 0;
}

void BoardIndex::Drop() {
  names_.clear();
  table_.clear();
  built_ = false;
}

void BoardIndex::Place(std::size_t n) {
  const std::size_t mask = table_.size() - 1;
  std::size_t slot = FoldedHash(names_[n]) & mask;
  while (table_[slot] != 0) slot = (slot + 1) & mask;
  table_[slot] = n + 1;
}

std::vector<std::string> BoardIndex::Names() const {
  std::vector<std::string> names;
  names.reserve(names_.size());
  for (const std::string& name : names_) {
    if (!name.empty()) names.push_back(name);
  }
  return names;
}

std::vector<std::string> BoardIndex::Spellings(std::string_view name) const {
  std::vector<std::string> same;
  if (table_.empty()) return same;
  const std::size_t mask = table_.size() - 1;
  for (std::size_t slot = FoldedHash(name) & mask; table_[slot] != 0; slot = (slot + 1) & mask) {
    const std::string& held = names_[table_[slot] - 1];
    if (SameIgnoringCase(held, name)) same.push_back(held);
  }
  std::sort(same.begin(), same.end());
  return same;
}

void BoardIndex::Enter(const std::string& name) {
  if (!built_ || name.empty()) return;
  for (const std::string& held : Spellings(name)) {
    if (held == name) return;
  }
  names_.push_back(name);
  if (2 * names_.size() > table_.size()) {
    table_.assign(2 * table_.size(), 0);
    for (std::size_t n = 0; n < names_.size(); ++n) {
      if (!names_[n].empty()) Place(n);
    }
  } else {
    Place(names_.size() - 1);
  }
}

void BoardIndex::Strike(const std::string& name) {
  if (table_.empty() || name.empty()) return;
  const std::size_t mask = table_.size() - 1;
  for (std::size_t slot = FoldedHash(name) & mask; table_[slot] != 0; slot = (slot + 1) & mask) {
    std::string& held = names_[table_[slot] - 1];
    // Its slot stays taken, so that the names placed after it are still found.
    if (held == name) held.clear();
  }
}

int IndexedFiles::Made(int error, int at, const std::filesystem::path& path) {
  if (error == 0 && at == board_ && SingleName(path)) index_.Enter(path.string());
  return error;
}

int IndexedFiles::OpenDirectory(int at, const std::filesystem::path& path, bool follow_links,
                                int* fd) {
  return inner_.OpenDirectory(at, path, follow_links, fd);
}

int IndexedFiles::StatAndReadLink(int at, const std::filesystem::path& path, FileStatus* status,
                                  std::string* target) {
  return inner_.StatAndReadLink(at, path, status, target);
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

int IndexedFiles::Link(int from_at, const std::filesystem::path& from, int to_at,
                       const std::filesystem::path& to) {
  return Made(inner_.Link(from_at, from, to_at, to), to_at, to);
}

int IndexedFiles::Exchange(int at, const std::filesystem::path& a, const std::filesystem::path& b) {
  // Both names stand before and after.
  return inner_.Exchange(at, a, b);
}

int IndexedFiles::SyncDirectory(int at, const std::filesystem::path& directory) {
  return inner_.SyncDirectory(at, directory);
}

int IndexedFiles::MakeDirectory(int at, const std::filesystem::path& path, mode_t mode) {
  return Made(inner_.MakeDirectory(at, path, mode), at, path);
}

int IndexedFiles::MoveBetween(int from_at, const std::filesystem::path& from, int to_at,
                              const std::filesystem::path& to) {
  const int error = inner_.MoveBetween(from_at, from, to_at, to);
  // The source is gone from its directory for good: no rename between two names of one file.
  if (error == 0 && from_at == board_ && SingleName(from)) index_.Strike(from.string());
  return Made(error, to_at, to);
}

int IndexedFiles::MoveOver(int from_at, const std::filesystem::path& from, int to_at,
                           const std::filesystem::path& to) {
  const int error = inner_.MoveOver(from_at, from, to_at, to);
  if (error == 0 && from_at == board_ && SingleName(from)) index_.Strike(from.string());
  return Made(error, to_at, to);
}

int IndexedFiles::OpenLockFile(int at, const std::filesystem::path& path, mode_t mode, int* fd,
                               bool* created) {
  const int error = inner_.OpenLockFile(at, path, mode, fd, created);
  return error == 0 && *created ? Made(error, at, path) : error;
}

int IndexedFiles::LockFile(int fd, LockHolder* holder) { return inner_.LockFile(fd, holder); }

}  // namespace kesmor
