#ifndef KESMOR_TESTS_SUPPORT_FAULTY_FILE_SYSTEM_H_
#define KESMOR_TESTS_SUPPORT_FAULTY_FILE_SYSTEM_H_

#include <functional>
#include <string>
#include <vector>

#include "store/file_system.h"

namespace kesmor::testing {

// The exit status of a process the twin ended in place of a call.
inline constexpr int kEndedAtCall = 77;

// The file system itself, with a fault planted at the k-th call (counted from 1): the call fails
// with an errno value and changes nothing, or the process ends at once (_exit, no destructor
// runs), as a kill would, before the call is made. Every call is recorded.
class FaultyFileSystem : public FileSystem {
 public:
  void FailCall(int k, int error) {
    fail_at_ = k;
    error_ = error;
  }
  // Call k and every call after it fail, as on a disk gone bad.
  void FailFromCall(int k, int error) {
    FailCall(k, error);
    fail_on_ = true;
  }
  // Every rename of a kept original back to its name fails.
  void FailPutBacks(int error) { put_back_error_ = error; }
  void EndAtCall(int k) { end_at_ = k; }
  // Every hard link fails, as on a file system without them.
  void RefuseLinks(int error) { link_error_ = error; }
  // Every exchange of two names fails, as on a file system that cannot exchange.
  void RefuseExchanges(int error) { exchange_error_ = error; }
  // Every lock call fails, as on a file system that offers no locks.
  void RefuseLocks(int error) { lock_error_ = error; }
  // Runs `action` once, just before the first call whose log line is `line` is made: another user
  // changing the board at that moment.
  void BeforeCall(std::string line, std::function<void()> action) {
    hook_line_ = std::move(line);
    hook_ = std::move(action);
  }
  // Runs `watch` with each call's log line just before the call is made (after BeforeCall's
  // action): a reader looking at the board between any two calls.
  void OnEveryCall(std::function<void(const std::string& line)> watch) {
    watch_ = std::move(watch);
  }
  int calls() const { return static_cast<int>(log_.size()); }
  // One line per call: its name and the file's name ("rename BULLET3.BBS").
  const std::vector<std::string>& log() const { return log_; }

  // A directory listing gives its first `first_batch` names, then fails with `error`, as a
  // getdents64 failing at its second batch would (the call itself is counted as any other).
  void FailListingAfter(std::size_t first_batch, int error) {
    listing_batch_ = first_batch;
    listing_error_ = error;
  }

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

 private:
  // Counts the call; gives the error it is to fail with (0: make it).
  int Next(const std::string& what);

  PosixFileSystem real_;
  int fail_at_ = 0;
  int error_ = 0;
  bool fail_on_ = false;
  int put_back_error_ = 0;
  int link_error_ = 0;
  int exchange_error_ = 0;
  int lock_error_ = 0;
  int end_at_ = 0;
  std::size_t listing_batch_ = 0;
  int listing_error_ = 0;
  std::vector<std::string> log_;
  std::string hook_line_;
  std::function<void()> hook_;
  std::function<void(const std::string&)> watch_;
};

}  // namespace kesmor::testing

#endif  // KESMOR_TESTS_SUPPORT_FAULTY_FILE_SYSTEM_H_
