#ifndef KESMOR_STORE_FILE_SYSTEM_H_
#define KESMOR_STORE_FILE_SYSTEM_H_

#include <cstddef>
#include <filesystem>

namespace kesmor {

// Every call through which the program changes files on disk. Each gives 0 or the errno value of
// its failure; a test's twin can fail any call or end the process in its place.
class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // Creates a new file for writing, never through a symlink and never over an existing entry
  // (O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode 0644 before the umask); EEXIST when the name
  // is taken. The descriptor is stored in `fd`.
  virtual int CreateExclusive(const std::filesystem::path& path, int* fd) = 0;
  // Writes all the bytes (short writes and EINTR retried).
  virtual int Write(int fd, const char* bytes, std::size_t size) = 0;
  // Copies up to `max` bytes from `in` to `out`, at and advancing both offsets: in the kernel
  // (copy_file_range) where the file system offers it, else by read and write. `*copied` is the
  // count, 0 at the end of `in`.
  virtual int CopyRange(int in, int out, std::size_t max, std::size_t* copied) = 0;
  // Hands the file's data to the disk (fsync).
  virtual int Sync(int fd) = 0;
  virtual int Close(int fd) = 0;
  // Renames `from` to `to`, replacing whatever entry `to` is (a symlink is replaced, never
  // followed).
  virtual int Rename(const std::filesystem::path& from, const std::filesystem::path& to) = 0;
  // Renames `from` to `to` only when no entry is under `to`; EEXIST otherwise.
  virtual int RenameNoReplace(const std::filesystem::path& from,
                              const std::filesystem::path& to) = 0;
  virtual int Unlink(const std::filesystem::path& path) = 0;
  // Gives the file under `from` the further name `to` (a hard link, never through a symlink);
  // EEXIST when `to` is taken; EPERM, ENOTSUP or EXDEV where the file system has no such links.
  virtual int Link(const std::filesystem::path& from, const std::filesystem::path& to) = 0;
  // Makes the directory's entries durable (fsync on the directory).
  virtual int SyncDirectory(const std::filesystem::path& directory) = 0;
};

// The file system itself, through POSIX calls. It holds no state.
class PosixFileSystem : public FileSystem {
 public:
  int CreateExclusive(const std::filesystem::path& path, int* fd) override;
  int Write(int fd, const char* bytes, std::size_t size) override;
  int CopyRange(int in, int out, std::size_t max, std::size_t* copied) override;
  int Sync(int fd) override;
  int Close(int fd) override;
  int Rename(const std::filesystem::path& from, const std::filesystem::path& to) override;
  int RenameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to) override;
  int Unlink(const std::filesystem::path& path) override;
  int Link(const std::filesystem::path& from, const std::filesystem::path& to) override;
  int SyncDirectory(const std::filesystem::path& directory) override;
};

// The one PosixFileSystem boards use unless told otherwise (it is stateless).
FileSystem& PosixFiles();

}  // namespace kesmor

#endif  // KESMOR_STORE_FILE_SYSTEM_H_
