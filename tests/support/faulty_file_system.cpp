/*
 * Passes calls through to the real file system while counting, logging and, on request, failing
 * them. Each method first hands its log line to Next, which decides by call number whether a
 * planted error is returned; the real call goes ahead only on 0, save that Close releases its
 * descriptor either way. Refusals of links, exchanges, locks and put-backs are tested after Next,
 * so a refused call still takes a number. A test can therefore count the calls of one run and fail
 * call k of the same sequence in another.
 */
#include "support/faulty_file_system.h"

#include <unistd.h>

#include <utility>

#include "store/board_history.h"

namespace kesmor::testing {
namespace {

// Tells the history directory by the last part of its path. An empty `directory` means the open
// descriptor `at` itself, whose path is read back through /proc; when that link cannot be read, as
// with AT_FDCWD, the answer is no.
bool IsHistory(int at, const std::filesystem::path& directory) {
  if (!directory.empty()) return directory.filename() == kHistoryDirectoryName;
  char target[4096];
  const std::string link = "/proc/self/fd/" + std::to_string(at);
  const ssize_t length = ::readlink(link.c_str(), target, sizeof target - 1);
  if (length <= 0) return false;
  // readlink adds no terminating zero, so the returned length marks the end of the text.
  return std::filesystem::path(std::string(target, static_cast<std::size_t>(length))).filename() ==
         kHistoryDirectoryName;
}

}  // namespace

// Logs first, so the count is already this call's number: the first call is 1, and a fail_at_ or
// end_at_ of 0 matches none. k is taken before the action and the watch run, so calls they make
// through this object do not change this call's number.
int FaultyFileSystem::Next(const std::string& what) {
  log_.push_back(what);
  const int k = calls();
  // The action is cleared before it runs, so a call it makes with the same log line cannot start
  // it again.
  if (hook_ && what == hook_line_) std::exchange(hook_, nullptr)();
  if (watch_) watch_(what);
  // Tested before the failure, so a k set for both ends the process.
  if (k == end_at_) ::_exit(kEndedAtCall);
  // After FailFromCall(3, EIO), calls 1 and 2 give 0 and calls 3, 4 and on give EIO; after
  // FailCall(3, EIO) alone, call 4 goes through.
  return (k == fail_at_ || (fail_on_ && fail_at_ > 0 && k > fail_at_)) ? error_ : 0;
}

int FaultyFileSystem::OpenDirectory(int at, const std::filesystem::path& path, bool follow_links,
                                    int* fd) {
  // Only the last part of the path is logged: `a/b` gives `opendir b`. BeforeCall compares whole
  // lines, so a changed wording here would keep its action from running.
  if (int error = Next("opendir " + path.filename().string())) return error;
  return real_.OpenDirectory(at, path, follow_links, fd);
}

int FaultyFileSystem::StatAndReadLink(int at, const std::filesystem::path& path, FileStatus* status,
                                      std::string* target) {
  // One number covers the status and the link target together, so no fault can be planted between
  // them.
  if (int error = Next("lstat+readlink " + path.filename().string())) return error;
  return real_.StatAndReadLink(at, path, status, target);
}

int FaultyFileSystem::OpenRead(int at, const std::filesystem::path& path, bool follow_links,
                               int* fd) {
  if (int error = Next("open " + path.filename().string())) return error;
  return real_.OpenRead(at, path, follow_links, fd);
}

int FaultyFileSystem::Read(int fd, char* bytes, std::size_t max, std::size_t* got) {
  *got = 0;
  // The count is already zero here, so a planted failure reports no bytes read.
  if (int error = Next("read")) return error;
  return real_.Read(fd, bytes, max, got);
}

int FaultyFileSystem::Seek(int fd, std::uint64_t offset) {
  if (int error = Next("seek")) return error;
  return real_.Seek(fd, offset);
}

int FaultyFileSystem::SeekData(int fd, std::uint64_t offset, std::uint64_t* data) {
  if (int error = Next("seekdata")) return error;
  return real_.SeekData(fd, offset, data);
}

int FaultyFileSystem::StatOpen(int fd, FileStatus* status) {
  if (int error = Next("fstat")) return error;
  return real_.StatOpen(fd, status);
}

int FaultyFileSystem::StatEntry(int at, const std::filesystem::path& path, FileStatus* status) {
  if (int error = Next("lstat " + path.filename().string())) return error;
  return real_.StatEntry(at, path, status);
}

int FaultyFileSystem::StatTarget(int at, const std::filesystem::path& path, FileStatus* status) {
  if (int error = Next("stat " + path.filename().string())) return error;
  return real_.StatTarget(at, path, status);
}

int FaultyFileSystem::CheckWritable(int at, const std::filesystem::path& path) {
  if (int error = Next("access " + path.filename().string())) return error;
  return real_.CheckWritable(at, path);
}

int FaultyFileSystem::ListDirectory(int at, const std::filesystem::path& directory,
                                    std::vector<std::string>* names) {
  // The board's history directory is told apart: a command lists it, never the board, for it.
  if (int error = Next(IsHistory(at, directory) ? "list history" : "list")) return error;
  if (listing_error_ == 0) return real_.ListDirectory(at, directory, names);
  std::vector<std::string> all;
  if (int error = real_.ListDirectory(at, directory, &all)) return error;
  // With a batch of 2 and five names, the caller gets two names and the error; with a batch larger
  // than the listing it gets every name and still the error.
  for (std::size_t i = 0; i < all.size() && i < listing_batch_; ++i) names->push_back(all[i]);
  return listing_error_;
}

int FaultyFileSystem::CreateExclusive(int at, const std::filesystem::path& path, mode_t mode,
                                      int* fd) {
  if (int error = Next("create " + path.filename().string())) return error;
  return real_.CreateExclusive(at, path, mode, fd);
}

int FaultyFileSystem::Write(int fd, const char* bytes, std::size_t size) {
  // A planted failure is of the whole call: no byte is written. The line carries no file name, so
  // a BeforeCall on `write` fires at the next write to any file.
  if (int error = Next("write")) return error;
  return real_.Write(fd, bytes, size);
}

int FaultyFileSystem::CopyRange(int in, int out, std::size_t max, std::size_t* copied) {
  *copied = 0;
  if (int error = Next("copyrange")) return error;
  return real_.CopyRange(in, out, max, copied);
}

int FaultyFileSystem::SetOwnerAndMode(int fd, uid_t owner, gid_t group, mode_t mode) {
  if (int error = Next("chmod")) return error;
  return real_.SetOwnerAndMode(fd, owner, group, mode);
}

int FaultyFileSystem::Sync(int fd) {
  if (int error = Next("sync")) return error;
  return real_.Sync(fd);
}

int FaultyFileSystem::Close(int fd) {
  // A close that fails still releases the descriptor, as close(2) does.
  const int error = Next("close");
  const int closed = real_.Close(fd);
  // The planted error wins over the real result.
  return error != 0 ? error : closed;
}

int FaultyFileSystem::Rename(int at, const std::filesystem::path& from,
                             const std::filesystem::path& to) {
  if (int error = Next("rename " + from.filename().string() + " " + to.filename().string())) {
    return error;
  }
  // Only a source name holding the mark is refused; a rename with the mark in its target alone
  // still goes through.
  if (put_back_error_ != 0 && from.filename().string().find(".kesmor-kept-") != std::string::npos) {
    return put_back_error_;
  }
  return real_.Rename(at, from, to);
}

int FaultyFileSystem::RenameNoReplace(int at, const std::filesystem::path& from,
                                      const std::filesystem::path& to) {
  // Logged as `keep`, so a BeforeCall line starting with `rename` does not match it.
  if (int error = Next("keep " + from.filename().string() + " " + to.filename().string())) {
    return error;
  }
  return real_.RenameNoReplace(at, from, to);
}

int FaultyFileSystem::Unlink(int at, const std::filesystem::path& path) {
  if (int error = Next("unlink " + path.filename().string())) return error;
  return real_.Unlink(at, path);
}

int FaultyFileSystem::Link(int from_at, const std::filesystem::path& from, int to_at,
                           const std::filesystem::path& to) {
  if (int error = Next("link " + from.filename().string() + " " + to.filename().string())) {
    return error;
  }
  // An error planted at this call number has already been returned above, so it wins over the
  // standing refusal.
  if (link_error_ != 0) return link_error_;
  return real_.Link(from_at, from, to_at, to);
}

int FaultyFileSystem::Exchange(int at, const std::filesystem::path& a,
                               const std::filesystem::path& b) {
  if (int error = Next("exchange " + a.filename().string() + " " + b.filename().string())) {
    return error;
  }
  if (exchange_error_ != 0) return exchange_error_;
  return real_.Exchange(at, a, b);
}

int FaultyFileSystem::SyncDirectory(int at, const std::filesystem::path& directory) {
  if (int error = Next("syncdir")) return error;
  return real_.SyncDirectory(at, directory);
}

int FaultyFileSystem::MakeDirectory(int at, const std::filesystem::path& path, mode_t mode) {
  if (int error = Next("mkdir " + path.filename().string())) return error;
  return real_.MakeDirectory(at, path, mode);
}

int FaultyFileSystem::MoveBetween(int from_at, const std::filesystem::path& from, int to_at,
                                  const std::filesystem::path& to) {
  if (int error = Next("move " + from.filename().string() + " " + to.filename().string())) {
    return error;
  }
  return real_.MoveBetween(from_at, from, to_at, to);
}

int FaultyFileSystem::MoveOver(int from_at, const std::filesystem::path& from, int to_at,
                               const std::filesystem::path& to) {
  if (int error = Next("moveover " + from.filename().string() + " " + to.filename().string())) {
    return error;
  }
  return real_.MoveOver(from_at, from, to_at, to);
}

int FaultyFileSystem::OpenLockFile(int at, const std::filesystem::path& path, mode_t mode, int* fd,
                                   bool* created) {
  *created = false;
  if (int error = Next("openlock " + path.filename().string())) return error;
  return real_.OpenLockFile(at, path, mode, fd, created);
}

int FaultyFileSystem::LockFile(int fd, LockHolder* holder) {
  if (int error = Next("lock")) return error;
  // The refusal leaves `holder` untouched.
  if (lock_error_ != 0) return lock_error_;
  return real_.LockFile(fd, holder);
}

}  // namespace kesmor::testing
