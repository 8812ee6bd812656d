#include "store/dos_text_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <optional>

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

// Directories others may write, where a symlink is followed only as the protected-symlinks rule
// allows.
bool SharedDirectory(const FileStatus& directory) {
  return (directory.mode & (S_ISVTX | S_IWGRP | S_IWOTH)) != 0;
}

// The name leads nowhere: nothing is there to act on, rather than a file that cannot be told of.
bool NoSuchEntry(int error) {
  return error == ENOENT || error == ENOTDIR || error == ENAMETOOLONG || error == ELOOP ||
         error == EACCES;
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

bool IsReadOnly(FileSystem& files, const std::filesystem::path& path) {
  FileStatus info;
  if (int error = files.StatEntry(path, &info)) return !NoSuchEntry(error);
  if (info.link()) return false;
  if ((info.mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return true;
  // Replacing by rename or unlinking asks only the directory; writing in place would have asked
  // the file itself. A read-only file system is not the file's attribute: the write meets it.
  const int error = files.CheckWritable(path);
  return error != 0 && error != EROFS;
}

bool IsSpecialFile(FileSystem& files, const std::filesystem::path& path) {
  FileStatus info;
  if (int error = files.StatTarget(path, &info)) return !NoSuchEntry(error);
  return !info.regular();
}

bool HasEntry(FileSystem& files, const std::filesystem::path& path) {
  FileStatus info;
  const int error = files.StatEntry(path, &info);
  return error == 0 || !NoSuchEntry(error);
}

EntryState StateOf(FileSystem& files, const std::filesystem::path& path) {
  FileStatus info;
  if (int error = files.StatEntry(path, &info)) {
    return NoSuchEntry(error) ? EntryState::kNone : EntryState::kUnknown;
  }
  if (info.link()) {
    FileStatus target;
    if (int error = files.StatTarget(path, &target)) {
      return NoSuchEntry(error) ? EntryState::kReplaceable : EntryState::kUnknown;
    }
    return target.regular() ? EntryState::kReplaceable : EntryState::kLeftAlone;
  }
  if (!info.regular() || (info.mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
    return EntryState::kLeftAlone;
  }
  const int error = files.CheckWritable(path);
  if (error == 0 || error == EROFS) return EntryState::kReplaceable;
  return error == EACCES ? EntryState::kLeftAlone : EntryState::kUnknown;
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

// The entry of `directory` that `spelling` names: its upper-case form, the spelling itself, or
// else the first (in byte order) of the entries whose names differ from it only in case.
std::optional<std::string> BoardDirectory::FindEntry(const std::filesystem::path& directory,
                                                     const std::string& spelling,
                                                     int* error) const {
  std::string upper = UpperCase(spelling);
  if (HasEntry(*files_, directory / upper)) return upper;
  if (HasEntry(*files_, directory / spelling)) return spelling;
  std::vector<std::string> names;
  if (int failed = files_->ListDirectory(directory, &names)) {
    // A directory that is not there, not one, or not to be listed holds nothing to find; one that
    // fails part way may hold the very entry.
    if (failed != ENOENT && failed != ENOTDIR && failed != EACCES) *error = failed;
    return std::nullopt;
  }
  std::string match;
  for (std::string& name : names) {
    if (SameIgnoringCase(name, spelling) && (match.empty() || name < match)) {
      match = std::move(name);
    }
  }
  if (match.empty()) return std::nullopt;
  return match;
}

// The entry that `part` names as typed (code page 437 bytes), else as a Linux tool would have
// spelled those characters (UTF-8); `part` itself when neither names one. A held entry wins.
std::string BoardDirectory::HeldOrMatchingEntry(const std::filesystem::path& directory,
                                                const std::string& part, int* error) const {
  for (const std::filesystem::path& held : held_) {
    std::string name = held.filename().string();
    if (SameIgnoringCase(name, part) && directory / name == held) return name;
  }
  if (std::optional<std::string> entry = FindEntry(directory, part, error)) return *entry;
  if (*error != 0) return part;
  if (std::optional<std::string> utf8 = Utf8FileName(part)) {
    if (std::optional<std::string> entry = FindEntry(directory, *utf8, error)) return *entry;
  }
  return part;
}

std::filesystem::path BoardDirectory::Resolve(std::string_view dos_name, int* error) const {
  int failed = 0;
  std::string name(dos_name);
  for (char& c : name) {
    if (c == '\\') c = '/';
  }
  std::filesystem::path path =
      (!name.empty() && name[0] == '/') ? std::filesystem::path("/") : root_;
  std::size_t start = 0;
  while (start <= name.size() && failed == 0) {
    std::size_t end = name.find('/', start);
    if (end == std::string::npos) end = name.size();
    std::string part = name.substr(start, end - start);
    if (!part.empty() && part != ".") {
      path /= (part == "..") ? part : HeldOrMatchingEntry(path, part, &failed);
    }
    start = end + 1;
  }
  if (error != nullptr) *error = failed;
  return path;
}

int BoardDirectory::MayFollow(const std::filesystem::path& path, const FileStatus& link) const {
  if (link.owner == ::geteuid()) return 0;
  const std::filesystem::path directory = path.parent_path();
  FileStatus holder;
  if (int error = files_->StatTarget(directory.empty() ? "." : directory, &holder)) return error;
  if (directory != root_ && !SharedDirectory(holder)) return 0;
  return link.owner == holder.owner ? 0 : EACCES;
}

int BoardDirectory::OpenForReading(const std::filesystem::path& path, OpenFile* file,
                                   FileStatus* status) const {
  // The directories on the way, below the board directory for a name in it: a symlink among them
  // is followed only as the rule allows.
  auto part = path.begin();
  std::filesystem::path walked;
  if (auto [in_root, in_path] = std::mismatch(root_.begin(), root_.end(), path.begin(), path.end());
      in_root == root_.end()) {
    walked = root_;
    part = in_path;
  }
  FileStatus entry;
  for (; part != path.end() && std::next(part) != path.end(); ++part) {
    walked /= *part;
    if (part->has_root_directory() || *part == "..") continue;
    if (int error = files_->StatEntry(walked, &entry)) return error;
    if (entry.link()) {
      if (int error = MayFollow(walked, entry)) return error;
    }
  }

  if (int error = files_->StatEntry(path, &entry)) return error;
  FileStatus checked = entry;
  if (entry.link()) {
    if (int error = MayFollow(path, entry)) return error;
    if (int error = files_->StatTarget(path, &checked)) return error;
  }
  // A pipe, device or socket is refused before it is opened.
  if (!checked.regular()) return EACCES;
  int fd = -1;
  if (int error = files_->OpenRead(path, entry.link(), &fd)) return error;
  OpenFile opened(*files_, fd);
  FileStatus got;
  if (int error = files_->StatOpen(fd, &got)) return error;
  // What was opened is what was checked: a file or link swapped in meanwhile is refused.
  if (!got.regular() || !got.SameFileAs(checked)) return EACCES;
  if (entry.link()) {
    FileStatus again;
    if (int error = files_->StatEntry(path, &again)) return error;
    if (!again.link() || !again.SameFileAs(entry)) return EACCES;
  }
  *file = std::move(opened);
  *status = got;
  return 0;
}

bool BoardDirectory::Exists(std::string_view dos_name) const {
  int error = 0;
  const std::filesystem::path path = Resolve(dos_name, &error);
  return error == 0 && HasEntry(*files_, path);
}

bool BoardDirectory::SameFile(std::string_view a, std::string_view b) const {
  int error_a = 0;
  int error_b = 0;
  const std::filesystem::path path_a = Resolve(a, &error_a);
  const std::filesystem::path path_b = Resolve(b, &error_b);
  FileStatus status_a;
  FileStatus status_b;
  return error_a == 0 && error_b == 0 && files_->StatTarget(path_a, &status_a) == 0 &&
         files_->StatTarget(path_b, &status_b) == 0 && status_a.SameFileAs(status_b);
}

bool BoardDirectory::CanRead(std::string_view dos_name) const {
  int error = 0;
  const std::filesystem::path path = Resolve(dos_name, &error);
  if (error != 0) return false;
  OpenFile file;
  FileStatus status;
  return OpenForReading(path, &file, &status) == 0;
}

bool BoardDirectory::SameName(std::string_view a, std::string_view b) const {
  int error = 0;
  const std::filesystem::path path_a = Resolve(a, &error);
  if (error != 0) return false;
  return path_a == Resolve(b, &error) && error == 0;
}

bool BoardDirectory::Replaceable(std::string_view dos_name) const {
  int error = 0;
  const std::filesystem::path path = Resolve(dos_name, &error);
  if (error != 0) return false;
  return !HasEntry(*files_, path) || (!IsSpecialFile(*files_, path) && !IsReadOnly(*files_, path));
}

DosTextFile::~DosTextFile() { Discard(); }

void DosTextFile::Discard() {
  in_.Close();
  block_start_ = 0;
  block_end_ = 0;
  offset_ = 0;
  at_end_ = false;
  after_cr_ = false;
  out_.Close();
  pending_.clear();
  observer_ = nullptr;
}

int DosTextFile::OpenRead(const BoardDirectory& directory, std::string_view name) {
  Discard();
  files_ = &directory.files();
  int error = 0;
  target_ = directory.Resolve(name, &error);
  if (error != 0) return DosErrorFromErrno(error);
  FileStatus status;
  return DosErrorFromErrno(directory.OpenForReading(target_, &in_, &status));
}

int DosTextFile::Fill(bool* more) {
  *more = block_start_ < block_end_;
  if (*more) return 0;
  block_.resize(kReadBlock);
  block_start_ = 0;
  block_end_ = 0;
  std::size_t got = 0;
  if (int error = files_->Read(in_.fd(), block_.data(), block_.size(), &got)) {
    return DosErrorFromErrno(error);
  }
  block_end_ = got;
  offset_ += got;
  *more = got > 0;
  return 0;
}

int DosTextFile::SkipHole() {
  std::uint64_t data = offset_;
  const int error = files_->SeekData(in_.fd(), offset_, &data);
  if (error == ENXIO) {
    // Nothing but a hole to the end: the data ends there, as at the end of the file.
    at_end_ = true;
    return 0;
  }
  // A file system without holes, or one that cannot say: the bytes are read as they are.
  if (error == EINVAL || error == ENOTSUP || error == ESPIPE) return 0;
  if (error != 0) return DosErrorFromErrno(error);
  offset_ = data;
  return 0;
}

int DosTextFile::ReadLine(std::size_t max, std::string* line) {
  line->clear();
  if (!in_.is_open()) return kDosAccessDenied;
  if (at_end_) return 0;
  bool more = false;
  if (after_cr_) {
    if (int error = Fill(&more)) return error;
    after_cr_ = false;
    if (more && block_[block_start_] == '\n') ++block_start_;
  }
  for (;;) {
    if (int error = Fill(&more)) return error;
    if (!more) {
      at_end_ = true;
      return 0;
    }
    const char* begin = block_.data() + block_start_;
    const std::size_t left = block_end_ - block_start_;
    const char* cr = static_cast<const char*>(std::memchr(begin, '\r', left));
    const std::size_t before_cr = cr != nullptr ? static_cast<std::size_t>(cr - begin) : left;
    const char* end = static_cast<const char*>(std::memchr(begin, kEndOfData, before_cr));
    const std::size_t data = end != nullptr ? static_cast<std::size_t>(end - begin) : before_cr;
    if (line->size() < max) line->append(begin, std::min(data, max - line->size()));
    if (end != nullptr) {
      at_end_ = true;
      return 0;
    }
    if (cr != nullptr) {
      block_start_ += before_cr + 1;
      after_cr_ = true;
      return 0;
    }
    block_start_ = block_end_;
    if (line->size() >= max) {
      if (int error = SkipHole()) return error;
      if (at_end_) return 0;
    }
  }
}

int DosTextFile::Create(const BoardDirectory& directory, std::string_view name,
                        ReplaceObserver* observer) {
  Discard();
  files_ = &directory.files();
  int error = 0;
  target_ = directory.Resolve(name, &error);
  if (error != 0) return DosErrorFromErrno(error);
  if (!directory.Contains(target_)) return kDosAccessDenied;
  if (IsSpecialFile(*files_, target_) || IsReadOnly(*files_, target_)) return kDosAccessDenied;
  if (int opened = out_.Open(*files_, target_)) return DosErrorFromErrno(opened);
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
  if (!out_.replaced() && IsReadOnly(*files_, target_)) return kDosAccessDenied;
  return DosErrorFromErrno(out_.Commit(observer_));
}

int DosTextFile::Close() {
  if (!is_open()) return 0;
  int error = Flush();
  if (int closed = in_.Close(); closed != 0 && error == 0) error = DosErrorFromErrno(closed);
  if (int closed = out_.Close(); closed != 0 && error == 0) error = DosErrorFromErrno(closed);
  Discard();
  return error;
}

int DeleteDosFile(const BoardDirectory& directory, std::string_view name) {
  int error = 0;
  std::filesystem::path path = directory.Resolve(name, &error);
  if (error != 0) return DosErrorFromErrno(error);
  if (!directory.Contains(path)) return kDosAccessDenied;
  FileSystem& files = directory.files();
  if (IsSpecialFile(files, path) || IsReadOnly(files, path)) return kDosAccessDenied;
  return DosErrorFromErrno(files.Unlink(path));
}

}  // namespace kesmor
