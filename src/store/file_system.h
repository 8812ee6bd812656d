// The file-system seam: every call the program makes on disk, and the POSIX one behind it.
#ifndef KESMOR_STORE_FILE_SYSTEM_H_
#define KESMOR_STORE_FILE_SYSTEM_H_

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kesmor {

// What the file system tells of one entry (lstat) or one open file (fstat).
struct FileStatus {
  mode_t mode = 0;
  uid_t owner = 0;
  gid_t group = 0;
  dev_t device = 0;
  ino_t inode = 0;
  nlink_t links = 0;
  std::uint64_t size = 0;
  // The last change of its data, in nanoseconds since 1970 (st_mtim).
  std::int64_t modified_ns = 0;

  bool regular() const { return S_ISREG(mode); }
  bool link() const { return S_ISLNK(mode); }
  bool directory() const { return S_ISDIR(mode); }
  // The same file: one device, one inode.
  bool SameFileAs(const FileStatus& other) const {
    return device == other.device && inode == other.inode;
  }
};

// Who holds a lock that LockFile found taken, as far as the system tells: the process (0 when it
// cannot tell) and that process's user (none when it cannot tell).
struct LockHolder {
  pid_t pid = 0;
  std::optional<uid_t> user;
};

// Every call through which the program reads or changes files on disk. A file is named by a
// directory the program holds open (`at`, a descriptor from OpenDirectory, or AT_FDCWD for the
// caller's working directory) and a path relative to it: the board's files are always named
// relative to the board directory's descriptor, so a directory renamed or replaced under the
// program never redirects a call. An absolute path ignores `at`. Each call gives 0 or the errno
// value of its failure; a test's twin can fail any call or end the process in its place.
class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // Opens a directory (O_RDONLY | O_DIRECTORY | O_CLOEXEC), with O_NOFOLLOW unless
  // `follow_links`: a symlink then fails (ELOOP or ENOTDIR). An empty path is `at` itself.
  virtual int OpenDirectory(int at, const std::filesystem::path& path, bool follow_links,
                            int* fd) = 0;
  // What the entry under the name is (lstat) and, when it is a symlink, what it points at, both
  // from the one entry opened once (O_PATH | O_NOFOLLOW): a link swapped in between cannot lend
  // its target to another link's owner. `target` is left empty for an entry that is no link.
  virtual int StatAndReadLink(int at, const std::filesystem::path& path, FileStatus* status,
                              std::string* target) = 0;
  // Opens a file for reading (O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, so that a named pipe
  // cannot hold the program), with O_NOFOLLOW unless `follow_links`: a symlink then fails (ELOOP).
  // The descriptor is stored in `fd`; it stays non-blocking.
  virtual int OpenRead(int at, const std::filesystem::path& path, bool follow_links, int* fd) = 0;
  // Reads up to `max` bytes at the file's offset (EINTR retried); `*got` is 0 at the end.
  virtual int Read(int fd, char* bytes, std::size_t max, std::size_t* got) = 0;
  // Moves the file's offset to `offset` bytes from its start (lseek).
  virtual int Seek(int fd, std::uint64_t offset) = 0;
  // Moves the file's offset to the first byte at or after `offset` that lies outside a hole of a
  // sparse file (lseek SEEK_DATA), stored in `data`; ENXIO when only a hole is left. A file
  // system that does not tell holes apart gives `offset` itself.
  virtual int SeekData(int fd, std::uint64_t offset, std::uint64_t* data) = 0;
  // What the open file is (fstat).
  virtual int StatOpen(int fd, FileStatus* status) = 0;
  // What the entry under the name is, never following a symlink (lstat); ENOENT when none. An
  // empty path is `at` itself.
  virtual int StatEntry(int at, const std::filesystem::path& path, FileStatus* status) = 0;
  // What the name leads to, through symlinks (stat); ENOENT when nothing.
  virtual int StatTarget(int at, const std::filesystem::path& path, FileStatus* status) = 0;
  // Whether the effective user may write the file (faccessat(W_OK, AT_EACCESS)): 0, or the errno
  // value saying why not.
  virtual int CheckWritable(int at, const std::filesystem::path& path) = 0;
  // The names of every entry of the directory but "." and "..", in the directory's own order. On
  // a failure part way `names` holds those read before it. An empty path is `at` itself.
  virtual int ListDirectory(int at, const std::filesystem::path& directory,
                            std::vector<std::string>* names) = 0;

  // Creates a new file for writing, never through a symlink and never over an existing entry
  // (O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, `mode` less the umask); EEXIST when the name is
  // taken. The descriptor is stored in `fd`.
  virtual int CreateExclusive(int at, const std::filesystem::path& path, mode_t mode, int* fd) = 0;
  // Writes all the bytes (short writes and EINTR retried).
  virtual int Write(int fd, const char* bytes, std::size_t size) = 0;
  // Copies up to `max` bytes from `in` to `out`, at and advancing both offsets: in the kernel
  // (copy_file_range) where the file system offers it, else by read and write. `*copied` is the
  // count, 0 at the end of `in`.
  virtual int CopyRange(int in, int out, std::size_t max, std::size_t* copied) = 0;
  // Gives the open file the owner and group (fchown), then the permission bits (fchmod), each only
  // when the file has other ones. Where this user may not give files away, or the file system
  // cannot own files at all (EPERM, ENOSYS, EOPNOTSUPP), the file keeps its own ids, which is no
  // failure.
  virtual int SetOwnerAndMode(int fd, uid_t owner, gid_t group, mode_t mode) = 0;
  // Hands the file's data to the disk (fsync).
  virtual int Sync(int fd) = 0;
  virtual int Close(int fd) = 0;
  // Renames `from` to `to`, both in the directory `at`, replacing whatever entry `to` is (a
  // symlink is replaced, never followed).
  virtual int Rename(int at, const std::filesystem::path& from,
                     const std::filesystem::path& to) = 0;
  // Renames `from` to `to` only when no entry is under `to`; EEXIST otherwise.
  virtual int RenameNoReplace(int at, const std::filesystem::path& from,
                              const std::filesystem::path& to) = 0;
  virtual int Unlink(int at, const std::filesystem::path& path) = 0;
  // Gives the file under `from` in the directory `from_at` the further name `to` in the directory
  // `to_at` (a hard link, never through a symlink); EEXIST when `to` is taken; EPERM, ENOTSUP or
  // EXDEV where the file system has no such links (or the two lie on different file systems).
  virtual int Link(int from_at, const std::filesystem::path& from, int to_at,
                   const std::filesystem::path& to) = 0;
  // Exchanges the entries under the two names of the directory `at` in one step
  // (renameat2 RENAME_EXCHANGE): each name holds a file at every moment. EINVAL, ENOSYS or ENOTSUP
  // where the file system cannot exchange; ENOENT when either name is free.
  virtual int Exchange(int at, const std::filesystem::path& a, const std::filesystem::path& b) = 0;
  // Makes the directory's entries durable (fsync on the directory). An empty path is `at`.
  virtual int SyncDirectory(int at, const std::filesystem::path& directory) = 0;
  // Makes a directory (mkdirat, `mode` less the umask); EEXIST when the name is taken.
  virtual int MakeDirectory(int at, const std::filesystem::path& path, mode_t mode) = 0;
  // Renames `from` in the directory `from_at` to `to` in the directory `to_at`, only when no entry
  // is under `to` (EEXIST otherwise); EXDEV when the two lie on different file systems.
  virtual int MoveBetween(int from_at, const std::filesystem::path& from, int to_at,
                          const std::filesystem::path& to) = 0;
  // Renames `from` in the directory `from_at` to `to` in the directory `to_at`, replacing whatever
  // entry `to` is in the same step (renameat); EXDEV when the two lie on different file systems.
  virtual int MoveOver(int from_at, const std::filesystem::path& from, int to_at,
                       const std::filesystem::path& to) = 0;

  // Opens the file under the name for writing, never through a symlink (ELOOP) and never waiting
  // (O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY): the existing file, else a new one
  // made exclusively with `mode` (before the umask), `*created` then true.
  virtual int OpenLockFile(int at, const std::filesystem::path& path, mode_t mode, int* fd,
                           bool* created) = 0;
  // Takes a write lock on the whole open file, held by its open file description (F_OFD_SETLK),
  // without waiting: 0; EAGAIN or EACCES when another open of the file holds a lock on it, and
  // then, when `holder` is given, who that is (LockHolder); any other errno value where the file
  // system offers no such lock (ENOLCK, EINVAL, EOPNOTSUPP, ENOSYS, EBADF, ...).
  virtual int LockFile(int fd, LockHolder* holder) = 0;
};

// The file system itself, through POSIX calls. It holds no state.
class PosixFileSystem : public FileSystem {
 public:
  int OpenDirectory(int at, const std::filesystem::path& path, bool follow_links, int* fd) override;
  int StatAndReadLink(int at, const std::filesystem::path& path, FileStatus* status,
                      std::string* target) override;
  int OpenRead(int at, const std::filesystem::path& path, bool follow_links, int* fd) override;
  int Read(int fd, char* bytes, std::size_t max, std::size_t* got) override;
  int Seek(int fd, std::uint64_t offset) override;
  int SeekData(int fd, std::uint64_t offset, std::uint64_t* data) override;
  int StatOpen(int fd, FileStatus* status) override;
  int StatEntry(int at, const std::filesystem::path& path, FileStatus* status) override;
  int StatTarget(int at, const std::filesystem::path& path, FileStatus* status) override;
  int CheckWritable(int at, const std::filesystem::path& path) override;
  int ListDirectory(int at, const std::filesystem::path& directory,
                    std::vector<std::string>* names) override;
  int CreateExclusive(int at, const std::filesystem::path& path, mode_t mode, int* fd) override;
  int Write(int fd, const char* bytes, std::size_t size) override;
  int CopyRange(int in, int out, std::size_t max, std::size_t* copied) override;
  int SetOwnerAndMode(int fd, uid_t owner, gid_t group, mode_t mode) override;
  int Sync(int fd) override;
  int Close(int fd) override;
  int Rename(int at, const std::filesystem::path& from, const std::filesystem::path& to) override;
  int RenameNoReplace(int at, const std::filesystem::path& from,
                      const std::filesystem::path& to) override;
  int Unlink(int at, const std::filesystem::path& path) override;
  int Link(int from_at, const std::filesystem::path& from, int to_at,
           const std::filesystem::path& to) override;
  int Exchange(int at, const std::filesystem::path& a, const std::filesystem::path& b) override;
  int SyncDirectory(int at, const std::filesystem::path& directory) override;
  int MakeDirectory(int at, const std::filesystem::path& path, mode_t mode) override;
  int MoveBetween(int from_at, const std::filesystem::path& from, int to_at,
                  const std::filesystem::path& to) override;
  int MoveOver(int from_at, const std::filesystem::path& from, int to_at,
               const std::filesystem::path& to) override;
  int OpenLockFile(int at, const std::filesystem::path& path, mode_t mode, int* fd,
                   bool* created) override;
  int LockFile(int fd, LockHolder* holder) override;
};

// The mode a new board file is created with, before the umask: what any program's new file gets.
inline constexpr mode_t kNewFileMode = 0666;

// A descriptor the program opened, closed through its file system when the OpenFile goes (a
// failing close is then not heard of: call Close to know).
class OpenFile {
 public:
  OpenFile() = default;
  OpenFile(FileSystem& files, int fd) : files_(&files), fd_(fd) {}
  ~OpenFile() { Close(); }
  OpenFile(OpenFile&& other) noexcept : files_(other.files_), fd_(other.fd_) { other.fd_ = -1; }
  OpenFile& operator=(OpenFile&& other) noexcept;

  int fd() const { return fd_; }
  bool is_open() const { return fd_ >= 0; }
  // Closes the descriptor; 0 when none is open.
  int Close();

 private:
  FileSystem* files_ = nullptr;
  int fd_ = -1;
};

// Up to `max` bytes from the start of the regular file under `path` in the directory `at`, read
// without following a symlink, into `bytes`; `size` (when given) is the whole file's. Gives 0, or
// the errno value when it cannot be read (EISDIR for anything but a regular file).
int ReadStart(FileSystem& files, int at, const std::filesystem::path& path, std::size_t max,
              std::string* bytes, std::uint64_t* size = nullptr);

// The one PosixFileSystem boards use unless told otherwise (it is stateless).
FileSystem& PosixFiles();

}  // namespace kesmor

#endif  // KESMOR_STORE_FILE_SYSTEM_H_
