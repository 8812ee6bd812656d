#include "store/dos_text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <system_error>

#include "store/utf8_file_name.h"

namespace kesmor {
namespace {

constexpr int kEndOfData = 26;

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) {
      return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

std::string UpperCase(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

// The entry of `directory` that `spelling` names: its upper-case form, the spelling itself, or
// else the first (in byte order) of the entries whose names differ from it only in case.
std::optional<std::string> FindEntry(const std::filesystem::path& directory,
                                     const std::string& spelling) {
  std::string upper = UpperCase(spelling);
  if (HasEntry(directory / upper)) return upper;
  if (HasEntry(directory / spelling)) return spelling;
  std::error_code ec;
  std::filesystem::directory_iterator it(directory, ec);
  if (ec) return std::nullopt;
  std::string match;
  for (const auto& entry : it) {
    std::string name = entry.path().filename().string();
    if (SameIgnoringCase(name, spelling) && (match.empty() || name < match))
      match = std::move(name);
  }
  if (match.empty()) return std::nullopt;
  return match;
}

// The entry that `part` names as typed (code page 437 bytes), else as a Linux tool would have
// spelled those characters (UTF-8); `part` itself when neither names one.
std::string MatchEntry(const std::filesystem::path& directory, const std::string& part) {
  if (std::optional<std::string> entry = FindEntry(directory, part)) return *entry;
  if (std::optional<std::string> utf8 = Utf8FileName(part)) {
    if (std::optional<std::string> entry = FindEntry(directory, *utf8)) return *entry;
  }
  return part;
}

}  // namespace

int DosErrorFromErrno(int error) {
  switch (error) {
    case 0:
      return 0;
    case ENOENT:
      return kDosFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return kDosPathNotFound;
    case EMFILE:
    case ENFILE:
      return kDosTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EEXIST:
    case ETXTBSY:
    case EBUSY:
      return kDosAccessDenied;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return kDosDiskFull;
    case EROFS:
      return kDosWriteProtected;
    case ENXIO:
    case ENODEV:
      return kDosDriveNotReady;
    default:
      return kDosGeneralFailure;
  }
}

bool IsReadOnly(const std::filesystem::path& path) {
  struct stat info;
  if (::lstat(path.c_str(), &info) != 0 || S_ISLNK(info.st_mode)) return false;
  if ((info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return true;
  // Replacing by rename or unlinking asks only the directory; writing in place would have asked
  // the file itself.
  return ::access(path.c_str(), W_OK) != 0 && errno == EACCES;
}

bool IsSpecialFile(const std::filesystem::path& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode);
}

bool HasEntry(const std::filesystem::path& path) {
  struct stat info;
  return ::lstat(path.c_str(), &info) == 0;
}

void KeepAttributesOf(const std::filesystem::path& replaced, int fd) {
  struct stat info;
  if (::lstat(replaced.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return;
  if (::fchown(fd, info.st_uid, info.st_gid) != 0) {
    // Not root: the new file stays this user's own, as it would have been anyway.
  }
  ::fchmod(fd, info.st_mode & 07777);
}

BoardDirectory::BoardDirectory(std::filesystem::path root, FileSystem& files)
    : root_(std::move(root)), files_(&files) {}

bool BoardDirectory::Contains(const std::filesystem::path& path) const {
  const std::filesystem::path name = path.filename();
  return !name.empty() && name != "." && name != ".." && path.parent_path() == root_;
}

void BoardDirectory::Hold(const std::filesystem::path& path) {
  for (const std::filesystem::path& held : held_) {
    if (held == path) return;
  }
  held_.push_back(path);
}

std::string BoardDirectory::HeldOrMatchingEntry(const std::filesystem::path& directory,
                                                const std::string& part) const {
  for (const std::filesystem::path& held : held_) {
    std::string name = held.filename().string();
    if (SameIgnoringCase(name, part) && directory / name == held) return name;
  }
  return MatchEntry(directory, part);
}

std::filesystem::path BoardDirectory::Resolve(std::string_view dos_name) const {
  std::string name(dos_name);
  for (char& c : name) {
    if (c == '\\') c = '/';
  }
  std::filesystem::path path =
      (!name.empty() && name[0] == '/') ? std::filesystem::path("/") : root_;
  std::size_t start = 0;
  while (start <= name.size()) {
    std::size_t end = name.find('/', start);
    if (end == std::string::npos) end = name.size();
    std::string part = name.substr(start, end - start);
    if (!part.empty() && part != ".") {
      path /= (part == "..") ? part : HeldOrMatchingEntry(path, part);
    }
    start = end + 1;
  }
  return path;
}

bool BoardDirectory::Exists(std::string_view dos_name) const { return HasEntry(Resolve(dos_name)); }

bool BoardDirectory::SameFile(std::string_view a, std::string_view b) const {
  std::error_code ec;
  return std::filesystem::equivalent(Resolve(a), Resolve(b), ec);
}

bool BoardDirectory::CanRead(std::string_view dos_name) const {
  const std::filesystem::path path = Resolve(dos_name);
  if (IsSpecialFile(path)) return false;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat info;
  bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  ::close(fd);
  return regular;
}

bool BoardDirectory::SameName(std::string_view a, std::string_view b) const {
  return Resolve(a) == Resolve(b);
}

bool BoardDirectory::Replaceable(std::string_view dos_name) const {
  const std::filesystem::path path = Resolve(dos_name);
  return !HasEntry(path) || (!IsSpecialFile(path) && !IsReadOnly(path));
}

DosTextFile::~DosTextFile() { Discard(); }

void DosTextFile::Discard() {
  if (file_ != nullptr) {
    std::fclose(file_);
    file_ = nullptr;
  }
  out_.Close();
  pending_.clear();
  observer_ = nullptr;
  at_end_ = false;
}

int DosTextFile::OpenRead(const BoardDirectory& directory, std::string_view name) {
  Discard();
  target_ = directory.Resolve(name);
  // A pipe, device or socket is refused before it is opened, and the open itself cannot wait: a
  // file swapped in between is caught by its descriptor.
  if (IsSpecialFile(target_)) return kDosAccessDenied;
  int fd = ::open(target_.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return DosErrorFromErrno(errno);
  struct stat info;
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return kDosAccessDenied;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  file_ = ::fdopen(fd, "rb");
  if (file_ == nullptr) {
    int error = DosErrorFromErrno(errno);
    ::close(fd);
    return error;
  }
  return 0;
}

int DosTextFile::ReadLine(std::size_t max, std::string* line) {
  line->clear();
  if (file_ == nullptr) return kDosAccessDenied;
  if (at_end_) return 0;
  for (;;) {
    int c = std::getc(file_);
    if (c == EOF) {
      if (std::ferror(file_)) return kDosGeneralFailure;
      at_end_ = true;
      return 0;
    }
    if (c == kEndOfData) {
      at_end_ = true;
      return 0;
    }
    if (c == '\r') {
      int next = std::getc(file_);
      if (next != '\n' && next != EOF) std::ungetc(next, file_);
      return 0;
    }
    if (line->size() < max) line->push_back(static_cast<char>(c));
  }
}

int DosTextFile::Create(const BoardDirectory& directory, std::string_view name,
                        ReplaceObserver* observer) {
  Discard();
  target_ = directory.Resolve(name);
  if (!directory.Contains(target_)) return kDosAccessDenied;
  if (IsSpecialFile(target_) || IsReadOnly(target_)) return kDosAccessDenied;
  if (int error = out_.Open(directory.files(), target_)) return DosErrorFromErrno(error);
  observer_ = observer;
  return 0;
}

int DosTextFile::Write(std::string_view bytes) {
  if (!out_.is_open()) return kDosAccessDenied;
  pending_.append(bytes);
  return 0;
}

int DosTextFile::WriteLine(std::string_view bytes) {
  if (int error = Write(bytes)) return error;
  return Write("\r\n");
}

int DosTextFile::Flush() {
  if (!out_.is_open()) return 0;
  if (int error = out_.Write(pending_)) return DosErrorFromErrno(error);
  pending_.clear();
  if (!out_.replaced() && IsReadOnly(target_)) return kDosAccessDenied;
  return DosErrorFromErrno(out_.Commit(observer_));
}

int DosTextFile::Close() {
  if (!is_open()) return 0;
  int error = Flush();
  if (file_ != nullptr && std::fclose(file_) != 0 && error == 0) error = DosErrorFromErrno(errno);
  file_ = nullptr;
  if (int closed = out_.Close(); closed != 0 && error == 0) error = DosErrorFromErrno(closed);
  Discard();
  return error;
}

int DeleteDosFile(const BoardDirectory& directory, std::string_view name) {
  std::filesystem::path path = directory.Resolve(name);
  if (!directory.Contains(path)) return kDosAccessDenied;
  if (IsSpecialFile(path) || IsReadOnly(path)) return kDosAccessDenied;
  return DosErrorFromErrno(directory.files().Unlink(path));
}

}  // namespace kesmor
