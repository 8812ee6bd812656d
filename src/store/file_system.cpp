// The file system itself, through POSIX calls relative to a directory held open.
#include "store/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "store/lock_holder.h"

namespace kesmor {
namespace {

// A chown this user may not make (EPERM), or one the file system cannot make at all (a FUSE FAT
// gives ENOSYS, others EOPNOTSUPP): the file keeps the ids it has, which is no failure.
bool CannotGiveAway(int error) { return error == EPERM || error == ENOSYS || error == EOPNOTSUPP; }

// The seconds are widened to 64 bits before the multiplication: 2 s and 5 ns give 2000000005.
FileStatus StatusOf(const struct stat& info) {
  return FileStatus{
      info.st_mode,
      info.st_uid,
      info.st_gid,
      info.st_dev,
      info.st_ino,
      info.st_nlink,
      static_cast<std::uint64_t>(info.st_size),
      static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
}

// A path for an *at call: an empty one stands for `at` itself.
const char* AtName(const std::filesystem::path& path) { return path.empty() ? "." : path.c_str(); }

// openat, tried again when a signal cuts it short; the descriptor in `fd`, or the errno value.
int OpenAt(int at, const std::filesystem::path& path, int flags, int* fd, mode_t mode = 0) {
  int opened;
  do {
    opened = ::openat(at, AtName(path), flags, mode);
  } while (opened < 0 && errno == EINTR);
  if (opened < 0) return errno;
  *fd = opened;
  return 0;
}

// What the entry under the name is (fstatat); `flags` AT_SYMLINK_NOFOLLOW or 0. An empty path is
// `at` itself.
int StatAt(int at, const std::filesystem::path& path, int flags, FileStatus* status) {
  struct stat info;
  if (::fstatat(at, path.c_str(), &info, flags | (path.empty() ? AT_EMPTY_PATH : 0)) != 0) {
    return errno;
  }
  *status = StatusOf(info);
  return 0;
}

}  // namespace

int PosixFileSystem::OpenDirectory(int at, const std::filesystem::path& path, bool follow_links,
                                   int* fd) {
  return OpenAt(at, path,
                O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY | (follow_links ? 0 : O_NOFOLLOW),
                fd);
}

int PosixFileSystem::StatAndReadLink(int at, const std::filesystem::path& path, FileStatus* status,
                                     std::string* target) {
  int fd = -1;
  // O_PATH with O_NOFOLLOW opens the link itself and needs no read permission on the entry. When
  // this open fails, `target` keeps what it held.
  if (int error = OpenAt(at, path, O_PATH | O_NOFOLLOW | O_CLOEXEC, &fd)) return error;
  struct stat info;
  int error = ::fstat(fd, &info) == 0 ? 0 : errno;
  target->clear();
  if (error == 0) {
    *status = StatusOf(info);
    // An empty name reads the link the descriptor holds.
    if (S_ISLNK(info.st_mode)) {
      char text[4096];
      // readlinkat cuts a long target without saying so and adds no final zero. A full buffer
      // therefore counts as cut: 4095 bytes are accepted, 4096 give ENAMETOOLONG, with `status`
      // filled and `target` empty.
      const ssize_t length = ::readlinkat(fd, "", text, sizeof text);
      if (length < 0) {
        error = errno;
      } else if (static_cast<std::size_t>(length) == sizeof text) {
        error = ENAMETOOLONG;
      } else {
        target->assign(text, static_cast<std::size_t>(length));
      }
    }
  }
  ::close(fd);
  return error;
}

int PosixFileSystem::OpenRead(int at, const std::filesystem::path& path, bool follow_links,
                              int* fd) {
  return OpenAt(at, path,
                O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (follow_links ? 0 : O_NOFOLLOW), fd);
}

int PosixFileSystem::Read(int fd, char* bytes, std::size_t max, std::size_t* got) {
  *got = 0;
  ssize_t read;
  do {
    read = ::read(fd, bytes, max);
  } while (read < 0 && errno == EINTR);
  if (read < 0) return errno;
  *got = static_cast<std::size_t>(read);
  return 0;
}

int PosixFileSystem::Seek(int fd, std::uint64_t offset) {
  return ::lseek(fd, static_cast<off_t>(offset), SEEK_SET) < 0 ? errno : 0;
}

// An offset at or past the end of the file gives ENXIO too; `*data` is then left alone.
int PosixFileSystem::SeekData(int fd, std::uint64_t offset, std::uint64_t* data) {
  const off_t found = ::lseek(fd, static_cast<off_t>(offset), SEEK_DATA);
  if (found < 0) return errno;
  *data = static_cast<std::uint64_t>(found);
  return 0;
}

int PosixFileSystem::StatOpen(int fd, FileStatus* status) {
  struct stat info;
  if (::fstat(fd, &info) != 0) return errno;
  *status = StatusOf(info);
  return 0;
}

int PosixFileSystem::StatEntry(int at, const std::filesystem::path& path, FileStatus* status) {
  return StatAt(at, path, AT_SYMLINK_NOFOLLOW, status);
}

int PosixFileSystem::StatTarget(int at, const std::filesystem::path& path, FileStatus* status) {
  return StatAt(at, path, 0, status);
}

int PosixFileSystem::CheckWritable(int at, const std::filesystem::path& path) {
  // The effective ids: those the program works on the board with.
  return ::faccessat(at, AtName(path), W_OK, AT_EACCESS) == 0 ? 0 : errno;
}

int PosixFileSystem::ListDirectory(int at, const std::filesystem::path& directory,
                                   std::vector<std::string>* names) {
  // A descriptor of its own, so the listing's offset is no one else's.
  int fd = -1;
  if (int error = OpenDirectory(at, directory, true, &fd)) return error;
  // From here the stream owns `fd` and closedir closes it; only when fdopendir fails must it be
  // closed by hand.
  DIR* dir = ::fdopendir(fd);
  if (dir == nullptr) {
    const int error = errno;
    ::close(fd);
    return error;
  }
  int error = 0;
  for (;;) {
    // readdir gives null both at the end and on a failure, and leaves errno alone at the end, so
    // only a zero set beforehand tells the two apart.
    errno = 0;
    const dirent* entry = ::readdir(dir);
    if (entry == nullptr) {
      error = errno;
      break;
    }
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names->emplace_back(name);
  }
  ::closedir(dir);
  return error;
}

int PosixFileSystem::CreateExclusive(int at, const std::filesystem::path& path, mode_t mode,
                                     int* fd) {
  return OpenAt(at, path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, fd, mode);
}

int PosixFileSystem::Write(int fd, const char* bytes, std::size_t size) {
  // One write may take only part: if 4 of 10 bytes go out, the loop offers the other 6. After an
  // error the bytes already written stay in the file.
  while (size > 0) {
    ssize_t written = ::write(fd, bytes, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
  return 0;
}

int PosixFileSystem::CopyRange(int in, int out, std::size_t max, std::size_t* copied) {
  *copied = 0;
  for (;;) {
    // With null offsets the kernel uses and advances the descriptors' own, so the fallback below
    // can take over in the middle of a file at the right place.
    const ssize_t done = ::copy_file_range(in, nullptr, out, nullptr, max, 0);
    if (done >= 0) {
      *copied = static_cast<std::size_t>(done);
      return 0;
    }
    if (errno == EINTR) continue;
    // Not between these two files (another file system, a kernel without it): the plain loop.
    if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP &&
        errno != EBADF) {
      return errno;
    }
    break;
  }
  char buffer[256 * 1024];
  // For a `max` of 1000000 the fallback asks for 262144 bytes, so a caller must call again for the
  // rest.
  const std::size_t want = max < sizeof buffer ? max : sizeof buffer;
  ssize_t got;
  do {
    got = ::read(in, buffer, want);
  } while (got < 0 && errno == EINTR);
  if (got < 0) return errno;
  if (int error = Write(out, buffer, static_cast<std::size_t>(got))) return error;
  *copied = static_cast<std::size_t>(got);
  return 0;
}

int PosixFileSystem::SetOwnerAndMode(int fd, uid_t owner, gid_t group, mode_t mode) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return errno;
  // Ids the file already has are not asked for again: a file system that cannot own files (FAT)
  // refuses even those.
  if ((info.st_uid != owner || info.st_gid != group) && ::fchown(fd, owner, group) != 0 &&
      !CannotGiveAway(errno)) {
    return errno;
  }
  if ((info.st_mode & 07777) == mode) return 0;
  return ::fchmod(fd, mode) == 0 ? 0 : errno;
}

int PosixFileSystem::Sync(int fd) { return ::fsync(fd) == 0 ? 0 : errno; }

// Not tried again on EINTR: Linux has freed the descriptor by then, and its number may already
// belong to another file.
int PosixFileSystem::Close(int fd) { return ::close(fd) == 0 ? 0 : errno; }

int PosixFileSystem::Rename(int at, const std::filesystem::path& from,
                            const std::filesystem::path& to) {
  return ::renameat(at, from.c_str(), at, to.c_str()) == 0 ? 0 : errno;
}

int PosixFileSystem::RenameNoReplace(int at, const std::filesystem::path& from,
                                     const std::filesystem::path& to) {
  return MoveBetween(at, from, at, to);
}

int PosixFileSystem::Unlink(int at, const std::filesystem::path& path) {
  return ::unlinkat(at, path.c_str(), 0) == 0 ? 0 : errno;
}

int PosixFileSystem::Link(int from_at, const std::filesystem::path& from, int to_at,
                          const std::filesystem::path& to) {
  // linkat without AT_SYMLINK_FOLLOW links a symlink itself, never what it points at.
  return ::linkat(from_at, from.c_str(), to_at, to.c_str(), 0) == 0 ? 0 : errno;
}

int PosixFileSystem::Exchange(int at, const std::filesystem::path& a,
                              const std::filesystem::path& b) {
  return ::renameat2(at, a.c_str(), at, b.c_str(), RENAME_EXCHANGE) == 0 ? 0 : errno;
}

int PosixFileSystem::MoveOver(int from_at, const std::filesystem::path& from, int to_at,
                              const std::filesystem::path& to) {
  return ::renameat(from_at, from.c_str(), to_at, to.c_str()) == 0 ? 0 : errno;
}

// Syncing a file does not make its name durable; after a rename or link the directory holding it
// has to be synced as well.
int PosixFileSystem::SyncDirectory(int at, const std::filesystem::path& directory) {
  int fd = -1;
  if (int error = OpenDirectory(at, directory, true, &fd)) return error;
  int error = ::fsync(fd) == 0 ? 0 : errno;
  ::close(fd);
  return error;
}

int PosixFileSystem::MakeDirectory(int at, const std::filesystem::path& path, mode_t mode) {
  return ::mkdirat(at, path.c_str(), mode) == 0 ? 0 : errno;
}

int PosixFileSystem::MoveBetween(int from_at, const std::filesystem::path& from, int to_at,
                                 const std::filesystem::path& to) {
  if (::renameat2(from_at, from.c_str(), to_at, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return errno;
  // A file system without the flag: a hard link is just as exclusive.
  if (::linkat(from_at, from.c_str(), to_at, to.c_str(), 0) == 0) {
    // Until this unlink the file has both names; should it fail, its error is given and both stay.
    return ::unlinkat(from_at, from.c_str(), 0) == 0 ? 0 : errno;
  }
  // These two are final: a plain rename would replace the existing entry, or fail again across
  // file systems. Other errors, such as EPERM for a directory, go on.
  if (errno == EEXIST || errno == EXDEV) return errno;
  // Nor hard links: the name is checked, then taken.
  struct stat info;
  if (::fstatat(to_at, to.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) return EEXIST;
  return ::renameat(from_at, from.c_str(), to_at, to.c_str()) == 0 ? 0 : errno;
}

int PosixFileSystem::OpenLockFile(int at, const std::filesystem::path& path, mode_t mode, int* fd,
                                  bool* created) {
  *created = false;
  constexpr int kFlags = O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
  // The file there, else a new one: a name that comes or goes between the two opens is tried again.
  for (int tries = 0; tries < 16; ++tries) {
    const int error = OpenAt(at, path, kFlags, fd);
    if (error != ENOENT) return error;
    // O_EXCL makes `*created` true only for the caller that really made the file. If another
    // process makes it between the two opens, this gives EEXIST and the next round opens that
    // file; after 16 such rounds EEXIST is the answer.
    const int made = OpenAt(at, path, kFlags | O_CREAT | O_EXCL, fd, mode);
    if (made == 0) *created = true;
    if (made != EEXIST) return made;
  }
  return EEXIST;
}

int PosixFileSystem::LockFile(int fd, LockHolder* holder) {
  // Zeroed as a whole because F_OFD_SETLK wants l_pid to be 0 and otherwise fails with EINVAL.
  struct flock whole = {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;  // from byte 0, length 0: the whole file, however it grows
  int result;
  do {
    result = ::fcntl(fd, F_OFD_SETLK, &whole);
  } while (result != 0 && errno == EINTR);
  if (result == 0) return 0;
  const int error = errno;
  if ((error == EAGAIN || error == EACCES) && holder != nullptr) *holder = FindLockHolder(fd);
  return error;
}

OpenFile& OpenFile::operator=(OpenFile&& other) noexcept {
  if (this != &other) {
    Close();
    files_ = other.files_;
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

int OpenFile::Close() {
  if (fd_ < 0) return 0;
  const int fd = fd_;
  // Cleared before the close, so a second Close, or the destructor, gives 0 and cannot close a
  // number reused since, even when this close failed.
  fd_ = -1;
  return files_->Close(fd);
}

FileSystem& PosixFiles() {
  static PosixFileSystem files;
  return files;
}

int ReadStart(FileSystem& files, int at, const std::filesystem::path& path, std::size_t max,
              std::string* bytes, std::uint64_t* size) {
  int fd = -1;
  if (int error = files.OpenRead(at, path, /*follow_links=*/false, &fd)) return error;
  FileStatus status;
  int error = files.StatOpen(fd, &status);
  if (error == 0 && !status.regular()) error = EISDIR;
  if (size != nullptr) *size = status.size;
  bytes->assign(max, '\0');
  std::size_t filled = 0;
  while (error == 0 && filled < bytes->size()) {
    std::size_t got = 0;
    error = files.Read(fd, bytes->data() + filled, bytes->size() - filled, &got);
    if (got == 0) break;
    filled += got;
  }
  bytes->resize(filled);
  files.Close(fd);
  return error;
}

}  // namespace kesmor
