#include "store/board_lock.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/printable_name.h"
#include "base/program_end.h"
#include "store/board_directory.h"
#include "store/dos_text_file.h"
#include "store/hidden_names.h"
#include "store/lock_holder.h"

namespace kesmor {
namespace {

constexpr FailurePlace kBusyPlace = Place(part::kStartup, step::kOpen | 1);
constexpr FailurePlace kOpenPlace = Place(part::kStartup, step::kOpen | 2);
constexpr FailurePlace kNoLocksPlace = Place(part::kStartup, step::kOpen | 3);
constexpr FailurePlace kNotOursPlace = Place(part::kStartup, step::kOpen | 4);

constexpr mode_t kReadWrite = S_IRUSR | S_IWUSR;
constexpr mode_t kGroupReadWrite = S_IRGRP | S_IWGRP;

// The bits of the mode that let users other than the owner at the file.
mode_t OthersBits(mode_t mode) { return mode & (S_IRWXG | S_IRWXO); }

LockResult Failed(LockState state, int error, LockResult result) {
  result.state = state;
  result.error = error;
  return result;
}

std::string FaultLine(LockFileFault fault) {
  switch (fault) {
    case LockFileFault::kNotRegular:
      return "It is not a regular file.\r\n";
    case LockFileFault::kLinks:
      return "It has a second name (a hard link).\r\n";
    case LockFileFault::kOpenToOthers:
      return "Users who may not write the board may open it.\r\n";
    case LockFileFault::kNone:
    case LockFileFault::kOwner:
      break;
  }
  return "";
}

}  // namespace

mode_t LockFileMode(const FileStatus& board) {
  return (board.mode & S_IWGRP) != 0 ? kReadWrite | kGroupReadWrite : kReadWrite;
}

LockFileFault LockFileFaultOf(const FileStatus& file, const FileStatus& board, uid_t user) {
  if (!file.regular()) return LockFileFault::kNotRegular;
  if (file.links != 1) return LockFileFault::kLinks;
  if (file.owner != user && file.owner != board.owner) return LockFileFault::kOwner;
  const mode_t allowed = file.group == board.group ? OthersBits(LockFileMode(board)) : 0;
  if ((OthersBits(file.mode) & ~allowed) != 0) return LockFileFault::kOpenToOthers;
  return LockFileFault::kNone;
}

BoardLock::~BoardLock() { Release(); }

LockResult BoardLock::Acquire(const BoardDirectory& board, bool find_holder) {
  Release();
  FileSystem& files = board.files();
  const int at = board.handle();
  const std::filesystem::path name = kLockFileName;
  LockResult result;
  result.file = board.shown_path() / kLockFileName;
  if (board.open_error() != 0) return Failed(LockState::kCannotOpen, board.open_error(), result);
  if (int error = files.StatEntry(at, "", &result.board)) {
    return Failed(LockState::kCannotOpen, error, result);
  }
  // A device is not even opened (a tape would rewind); the open's own checks catch one put there
  // after this look.
  if (files.StatEntry(at, name, &result.found) == 0 && !result.found.regular()) {
    return Failed(LockState::kNotOurs, EACCES, result);
  }
  const mode_t mode = LockFileMode(result.board);
  int fd = -1;
  bool created = false;
  if (int error = files.OpenLockFile(at, name, mode, &fd, &created)) {
    // A symlink (ELOOP), a directory (EISDIR), a named pipe without a reader or a socket (ENXIO):
    // something that is not the program's.
    if (files.StatEntry(at, name, &result.found) == 0 && !result.found.regular()) {
      return Failed(LockState::kNotOurs, EACCES, result);
    }
    return Failed(LockState::kCannotOpen, error, result);
  }
  // Closes the lock file on the ways out that leave it unlocked.
  const auto give_up = [&](LockState state, int error) {
    files.Close(fd);
    return Failed(state, error, result);
  };
  if (created) {
    // Root's first run on a user's board leaves the file to the board's owner.
    if (int error = files.SetOwnerAndMode(fd, result.board.owner, result.board.group, mode)) {
      return give_up(LockState::kCannotOpen, error);
    }
  }
  if (int error = files.StatOpen(fd, &result.found)) return give_up(LockState::kCannotOpen, error);
  const uid_t user = ::geteuid();
  LockFileFault fault = LockFileFaultOf(result.found, result.board, user);
  if (fault == LockFileFault::kOpenToOthers && result.found.owner == user) {
    // This user's own file, made when the board's group could write the board, or by hand.
    const mode_t narrowed =
        (result.found.mode & S_IRWXU) |
        (result.found.group == result.board.group ? (result.found.mode & mode & kGroupReadWrite)
                                                  : 0);
    if (files.SetOwnerAndMode(fd, result.found.owner, result.found.group, narrowed) == 0 &&
        files.StatOpen(fd, &result.found) == 0) {
      fault = LockFileFaultOf(result.found, result.board, user);
    }
  }
  if (fault != LockFileFault::kNone) return give_up(LockState::kNotOurs, EACCES);
  const int error = files.LockFile(fd, find_holder ? &result.holder : nullptr);
  if (error == EAGAIN || error == EACCES) return give_up(LockState::kBusy, error);
  if (error != 0) return give_up(LockState::kNoLocks, error);
  // The descriptor stays open, and the lock with it, until Release.
  fd_ = fd;
  return result;
}

void BoardLock::Release() {
  // Closed directly: a test's file system may be gone before the program that held the lock.
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
}

LockLook LookAtLock(const BoardDirectory& board, bool find_holder) {
  LockLook look;
  const auto cannot_tell = [&look](int error) {
    look.state = LockLook::State::kCannotTell;
    look.error = error;
    return look;
  };
  if (board.open_error() != 0) return cannot_tell(board.open_error());
  FileSystem& files = board.files();
  FileStatus entry;
  if (int error = files.StatEntry(board.handle(), kLockFileName, &entry)) {
    // Made by the first run before it locks it: no run holds a lock file not yet there.
    return error == ENOENT ? look : cannot_tell(error);
  }
  // Anything but a regular file is a lock file no run could take (Acquire refuses it).
  if (!entry.regular()) return look;
  int fd = -1;
  if (int error = files.OpenRead(board.handle(), kLockFileName, /*follow_links=*/false, &fd)) {
    return error == ENOENT ? look : cannot_tell(error);
  }
  const OpenFile lock_file(files, fd);
  FileStatus opened;
  if (int error = files.StatOpen(fd, &opened)) return cannot_tell(error);
  if (!opened.regular()) return look;
  bool held = false;
  if (int error = TestForLock(fd, &held)) return cannot_tell(error);
  if (held) {
    look.state = LockLook::State::kHeld;
    if (find_holder) look.holder = FindLockHolder(fd);
  }
  return look;
}

std::string HolderText(const LockHolder& holder) {
  if (holder.pid <= 0) return "";
  std::string text = "process " + std::to_string(holder.pid);
  if (holder.user) text += " of user " + PrintableUserName(*holder.user);
  return text;
}

int LockErrorNumber(const LockResult& result) {
  switch (result.state) {
    case LockState::kTaken:
      return 0;
    case LockState::kBusy:
    case LockState::kNotOurs:
      return kDosAccessDenied;
    case LockState::kNoLocks:
      return kDosGeneralFailure;
    case LockState::kCannotOpen:
      return DosErrorFromErrno(result.error);
  }
  return kDosGeneralFailure;
}

std::string LockReport(const LockResult& result) {
  const int error = LockErrorNumber(result);
  const std::string file = PrintableName(result.file.string());
  switch (result.state) {
    case LockState::kTaken:
      return "";
    case LockState::kBusy: {
      const std::string holder = HolderText(result.holder);
      return RuntimeErrorReport(error, kBusyPlace) +
             (holder.empty() ? "" : "The board is in use by " + holder + ".\r\n");
    }
    case LockState::kCannotOpen:
      return RuntimeErrorReport(error, kOpenPlace) + "The board's lock file cannot be opened (" +
             std::strerror(result.error) + "): see " + file + "\r\n";
    case LockState::kNoLocks:
      return RuntimeErrorReport(error, kNoLocksPlace) +
             "The board's file system offers no locks (" + std::strerror(result.error) + "): see " +
             file + "\r\n";
    case LockState::kNotOurs: {
      std::string report = RuntimeErrorReport(error, kNotOursPlace) +
                           "The board's lock file is not the program's own: see " + file + "\r\n";
      report += FaultLine(LockFileFaultOf(result.found, result.board, ::geteuid()));
      if (result.found.owner != ::geteuid() && result.found.owner != result.board.owner) {
        report += "It belongs to user " + PrintableUserName(result.found.owner) +
                  ", neither the user running the program nor the board directory's owner.\r\n";
      }
      return report;
    }
  }
  return "";
}

void EndForLock(const LockResult& result) {
  throw ProgramEnd{LockErrorNumber(result), LockReport(result), true};
}

}  // namespace kesmor
