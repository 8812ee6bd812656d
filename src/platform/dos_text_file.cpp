/*
 * Finds, reads, writes and deletes files by DOS name, reporting failures as DOS error numbers with
 * 0 for success. BoardDirectory turns a name into a real path, and DosTextFile then either reads
 * that file or fills a work file beside it. The first successful Flush renames the work file over
 * the target; until then Discard, which also runs on destruction and before each open, removes it
 * and leaves the target alone. Close flushes, then resets the object through Discard.
 */
#include "platform/dos_text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <system_error>

#include "platform/utf8_file_name.h"

namespace kesmor {
namespace {

constexpr int kEndOfData = 26;

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // Folds the ASCII letters only; bytes from 128 up must match exactly.
    auto lower = [](char c) {
      return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// The entry of `directory` whose name matches `part` whatever its case, spelled in code page 437
// or in UTF-8; `part` itself when none does. An exact match wins over a match in another case.
std::string MatchEntry(const std::filesystem::path& directory, const std::string& part) {
  std::error_code ec;
  if (std::filesystem::exists(directory / part, ec)) return part;
  const std::optional<std::string> utf8 = Utf8FileName(part);
  if (utf8 && std::filesystem::exists(directory / *utf8, ec)) return *utf8;
  std::filesystem::directory_iterator it(directory, ec);
  // For a directory that is missing or cannot be listed, the name goes back unchanged, and the
  // caller's own open or stat meets the error.
  if (ec) return part;
  for (const auto& entry : it) {
    std::string name = entry.path().filename().string();
    if (SameIgnoringCase(name, part) || (utf8 && SameIgnoringCase(name, *utf8))) return name;
  }
  return part;
}

void SyncDirectory(const std::filesystem::path& directory) {
  // Syncing the directory makes a rename in it last through a crash. An empty path is the parent
  // of a bare file name, hence the current directory. Failure is ignored, as the rename has
  // already happened.
  int fd = ::open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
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
  // A missing file is not read-only, so Create can go on to make a new one.
  if (::stat(path.c_str(), &info) != 0) return false;
  // Tested apart from access, which would let root write even with no write bits set. Below, only
  // EACCES counts; other failures, such as EROFS, are left for the later open, rename or unlink to
  // report.
  if ((info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return true;
  // Replacing by rename or unlinking asks only the directory; writing in place would have asked
  // the file itself.
  return ::access(path.c_str(), W_OK) != 0 && errno == EACCES;
}

void KeepAttributesOf(const std::filesystem::path& replaced, int fd) {
  struct stat info;
  if (::stat(replaced.c_str(), &info) != 0) return;
  // The owner is changed before the mode because chown may clear the set-user-ID and set-group-ID
  // bits.
  if (::fchown(fd, info.st_uid, info.st_gid) != 0) {
    // Not root: the new file stays this user's own, as it would have been anyway.
  }
  ::fchmod(fd, info.st_mode & 07777);
}

BoardDirectory::BoardDirectory(std::filesystem::path root) : root_(std::move(root)) {}

std::filesystem::path BoardDirectory::Resolve(std::string_view dos_name) const {
  std::string name(dos_name);
  for (char& c : name) {
    if (c == '\\') c = '/';
  }
  std::filesystem::path path =
      (!name.empty() && name[0] == '/') ? std::filesystem::path("/") : root_;
  std::size_t start = 0;
  // Each part is matched in the directory resolved so far, so MAIN\NEWS.TXT can become
  // main/News.txt under the root. Empty parts and "." drop out, and an empty name gives the
  // starting directory itself.
  while (start <= name.size()) {
    std::size_t end = name.find('/', start);
    if (end == std::string::npos) end = name.size();
    std::string part = name.substr(start, end - start);
    if (!part.empty() && part != ".") {
      path /= (part == "..") ? part : MatchEntry(path, part);
    }
    start = end + 1;
  }
  return path;
}

bool BoardDirectory::Exists(std::string_view dos_name) const {
  struct stat info;
  // lstat does not follow links, so a symbolic link whose target is gone still counts as existing.
  return ::lstat(Resolve(dos_name).c_str(), &info) == 0;
}

bool BoardDirectory::SameFile(std::string_view a, std::string_view b) const {
  std::error_code ec;
  // Compares the files, not the spelling, so two hard links to one file are the same. An error,
  // such as both files missing, gives false.
  return std::filesystem::equivalent(Resolve(a), Resolve(b), ec);
}

bool BoardDirectory::CanRead(std::string_view dos_name) const {
  // O_NONBLOCK keeps the open from waiting for a writer when the name is a FIFO, which the regular
  // file test then turns down.
  int fd = ::open(Resolve(dos_name).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat info;
  bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  ::close(fd);
  return regular;
}

DosTextFile::~DosTextFile() { Discard(); }

void DosTextFile::Discard() {
  if (file_ != nullptr) {
    std::fclose(file_);
    file_ = nullptr;
  }
  // Once renamed, the work file is the target, so its old name must not be removed.
  if (writing_ && !replaced_ && !work_.empty()) {
    std::error_code ec;
    std::filesystem::remove(work_, ec);
  }
  writing_ = false;
  replaced_ = false;
  at_end_ = false;
  work_.clear();
}

int DosTextFile::OpenRead(const BoardDirectory& directory, std::string_view name) {
  Discard();
  target_ = directory.Resolve(name);
  std::error_code ec;
  // fopen can open a directory for reading and fail only at the first read, so it is refused here.
  if (std::filesystem::is_directory(target_, ec)) return kDosAccessDenied;
  file_ = std::fopen(target_.c_str(), "rb");
  if (file_ == nullptr) return DosErrorFromErrno(errno);
  return 0;
}

int DosTextFile::ReadLine(std::size_t max, std::string* line) {
  line->clear();
  if (file_ == nullptr || writing_) return kDosAccessDenied;
  if (at_end_) return 0;
  for (;;) {
    int c = std::getc(file_);
    if (c == EOF) {
      if (std::ferror(file_)) return kDosGeneralFailure;
      at_end_ = true;
      return 0;
    }
    // Byte 26 ends the text even when more bytes follow; what was read before it on this line is
    // still returned.
    if (c == kEndOfData) {
      at_end_ = true;
      return 0;
    }
    if (c == '\r') {
      int next = std::getc(file_);
      // A lone carriage return also ends a line: the byte after it is put back to start the next
      // one.
      if (next != '\n' && next != EOF) std::ungetc(next, file_);
      return 0;
    }
    // Bytes beyond max are read and dropped, so the next call starts on a new line: with max 3,
    // HELLO gives HEL. A line feed without a carriage return before it is kept as data.
    if (line->size() < max) line->push_back(static_cast<char>(c));
  }
}

int DosTextFile::Create(const BoardDirectory& directory, std::string_view name) {
  Discard();
  target_ = directory.Resolve(name);
  std::error_code ec;
  if (std::filesystem::is_directory(target_, ec)) return kDosAccessDenied;
  if (IsReadOnly(target_)) return kDosAccessDenied;
  // NEWS.TXT is written as .NEWS.TXT.new in the same directory, since a rename is atomic only
  // within one file system.
  work_ = target_.parent_path() / ("." + target_.filename().string() + ".new");
  int fd = ::open(work_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    int error = DosErrorFromErrno(errno);
    work_.clear();
    return error;
  }
  KeepAttributesOf(target_, fd);
  file_ = ::fdopen(fd, "wb");
  if (file_ == nullptr) {
    // Taken before close and remove, which may change errno.
    int error = DosErrorFromErrno(errno);
    ::close(fd);
    std::filesystem::remove(work_, ec);
    work_.clear();
    return error;
  }
  writing_ = true;
  return 0;
}

int DosTextFile::Write(std::string_view bytes) {
  if (file_ == nullptr || !writing_) return kDosAccessDenied;
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) {
    return DosErrorFromErrno(errno);
  }
  return 0;
}

int DosTextFile::WriteLine(std::string_view bytes) {
  if (int error = Write(bytes)) return error;
  return Write("\r\n");
}

int DosTextFile::Flush() {
  if (file_ == nullptr) return 0;
  if (!writing_) return 0;
  if (std::fflush(file_) != 0) return DosErrorFromErrno(errno);
  // The data must reach the disk before the rename, or a crash could leave an incomplete file
  // under the target's name. After the rename the open stream still writes to the same file, so
  // later flushes only sync it.
  if (::fsync(::fileno(file_)) != 0) return DosErrorFromErrno(errno);
  if (!replaced_) {
    // Asked again because the target may have become read-only since Create.
    if (IsReadOnly(target_)) return kDosAccessDenied;
    if (std::rename(work_.c_str(), target_.c_str()) != 0) return DosErrorFromErrno(errno);
    replaced_ = true;
    SyncDirectory(target_.parent_path());
  }
  return 0;
}

int DosTextFile::Close() {
  if (file_ == nullptr) return 0;
  int error = Flush();
  // The stream is gone even if fclose fails, so the pointer is cleared before Discard could close
  // it twice. The first error is the one reported.
  if (std::fclose(file_) != 0 && error == 0) error = DosErrorFromErrno(errno);
  file_ = nullptr;
  Discard();
  return error;
}

int DeleteDosFile(const BoardDirectory& directory, std::string_view name) {
  std::filesystem::path path = directory.Resolve(name);
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) return kDosAccessDenied;
  // A missing file passes both tests, and unlink then yields kDosFileNotFound.
  if (IsReadOnly(path)) return kDosAccessDenied;
  if (::unlink(path.c_str()) != 0) return DosErrorFromErrno(errno);
  return 0;
}

}  // namespace kesmor
