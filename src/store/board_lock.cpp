// The board's lock file: taking its lock, confirming it, looking at it, and the reports.
#include "store/board_lock.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "base/printable_name.h"
#include "base/program_end.h"
#include "store/board_directory.h"
#include "store/dos_text_file.h"
#include "store/hidden_names.h"
#include "store/lock_holder.h"
#include "store/working_rights.h"

namespace kesmor {
namespace {

constexpr FailurePlace kBusyPlace = Place(part::kStartup, step::kOpen | 1);
constexpr FailurePlace kOpenPlace = Place(part::kStartup, step::kOpen | 2);
constexpr FailurePlace kNoLocksPlace = Place(part::kStartup, step::kOpen | 3);
constexpr FailurePlace kNotOursPlace = Place(part::kStartup, step::kOpen | 4);
constexpr FailurePlace kLostPlace = Place(part::kStartup, step::kOpen | 6);

constexpr mode_t kReadWrite = S_IRUSR | S_IWUSR;
constexpr mode_t kGroupReadWrite = S_IRGRP | S_IWGRP;

// The bits of the mode that let users other than the owner at the file.
mode_t OthersBits(mode_t mode) { return mode & (S_IRWXG | S_IRWXO); }

// Takes the result as filled so far, so the file name and statuses gathered before the failure
// reach the report.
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
    // The owner's line needs the user's name, so LockReport writes it.
    case LockFileFault::kOwner:
      break;
  }
  return "";
}

// A lock file just made becomes the board's: its owner's where this user may give it away
// (root), the board's group where this user may give it that, and LockFileMode whatever the
// umask; open to the group only once it is the board's group.
int GiveToBoard(FileSystem& files, int fd, const FileStatus& board) {
  if (int error = files.SetOwnerAndMode(fd, board.owner, board.group, kReadWrite)) return error;
  FileStatus made;
  if (int error = files.StatOpen(fd, &made)) return error;
  if (made.group != board.group) {
    if (int error = files.SetOwnerAndMode(fd, made.owner, board.group, kReadWrite)) return error;
    if (int error = files.StatOpen(fd, &made)) return error;
  }
  const mode_t mode = made.group == board.group ? LockFileMode(board) : kReadWrite;
  return files.SetOwnerAndMode(fd, made.owner, made.group, mode);
}

// An operator's lock file that the program does not keep as it is but makes afresh: one that lets
// in someone who may not write the board (the board's group lost its write, or a mode set by
// hand), which is replaced, never narrowed, so that whoever opened it meanwhile holds nothing of
// the fresh one; and on a board its operators share, one that is not the board's group's to open
// (made before the board was shared), which would keep the other operators out.
bool Stale(const FileStatus& file, const FileStatus& board, const BoardOperators& operators) {
  const LockFileFault fault = LockFileFaultOf(file, board, operators);
  if (fault == LockFileFault::kOpenToOthers) return true;
  if (fault != LockFileFault::kNone || !operators.shared()) return false;
  return file.group != board.group || (file.mode & kGroupReadWrite) != kGroupReadWrite;
}

}  // namespace

mode_t LockFileMode(const FileStatus& board) {
  // A board of mode 0775 gives 0660 and one of 0755 gives 0600. Even 0777 gives only 0660: users
  // outside the group get no access.
  return (board.mode & S_IWGRP) != 0 ? kReadWrite | kGroupReadWrite : kReadWrite;
}

LockFileFault LockFileFaultOf(const FileStatus& file, const FileStatus& board,
                              const BoardOperators& operators) {
  if (!file.regular()) return LockFileFault::kNotRegular;
  if (file.links != 1) return LockFileFault::kLinks;
  if (!operators.IsOperator(file.owner)) return LockFileFault::kOwner;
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
  const BoardOperators operators(result.board);
  const mode_t mode = LockFileMode(result.board);
  // Another program may make, replace or remove the file between the calls: each try ends with
  // the lock held on the file under the name, or starts again.
  constexpr int kTries = 16;
  bool replaced = false;
  // Removes the operator's lock file `stale` (the one under the name still) for a fresh one, once.
  const auto replace = [&](const FileStatus& stale) {
    replaced = true;
    FileStatus there;
    if (files.StatEntry(at, name, &there) != 0 || !there.SameFileAs(stale)) return 0;
    const int error = board.Unlink(name);
    return error == ENOENT ? 0 : error;
  };
  for (int tries = 0; tries < kTries; ++tries) {
    // A device is not even opened (a tape would rewind); the open's own checks catch one put
    // there after this look.
    if (files.StatEntry(at, name, &result.found) == 0) {
      if (!result.found.regular()) return Failed(LockState::kNotOurs, EACCES, result);
      // Looked at by its name, as the operators it keeps out may not even open it.
      if (!replaced && Stale(result.found, result.board, operators)) {
        if (int error = replace(result.found)) {
          return Failed(LockState::kCannotOpen, error, result);
        }
        continue;
      }
    }
    int fd = -1;
    bool created = false;
    if (int error = board.OpenLockFile(name, mode, &fd, &created)) {
      // A symlink (ELOOP), a directory (EISDIR), a named pipe without a reader or a socket
      // (ENXIO): something that is not the program's.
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
      if (int error = GiveToBoard(files, fd, result.board)) {
        return give_up(LockState::kCannotOpen, error);
      }
    }
    if (int error = files.StatOpen(fd, &result.found)) {
      return give_up(LockState::kCannotOpen, error);
    }
    // One made stale between the look and the open.
    if (!created && !replaced && Stale(result.found, result.board, operators)) {
      files.Close(fd);
      if (int error = replace(result.found)) return Failed(LockState::kCannotOpen, error, result);
      continue;
    }
    if (LockFileFaultOf(result.found, result.board, operators) != LockFileFault::kNone) {
      return give_up(LockState::kNotOurs, EACCES);
    }
    int error = 0;
    {
      // The holder is looked for in the processes of every user: root looks with its own rights.
      const OperatorRights rights(find_holder ? &board.rights() : nullptr);
      error = files.LockFile(fd, find_holder ? &result.holder : nullptr);
    }
    if (error == EAGAIN || error == EACCES) return give_up(LockState::kBusy, error);
    if (error != 0) return give_up(LockState::kNoLocks, error);
    // Locked: it must still be the file under the name, or it locks nothing.
    FileStatus there;
    if (files.StatEntry(at, name, &there) != 0 || !there.SameFileAs(result.found)) {
      files.Close(fd);
      continue;
    }
    // The descriptor stays open, and the lock with it, until Release.
    fd_ = fd;
    return result;
  }
  return Failed(LockState::kCannotOpen, EAGAIN, result);
}

bool BoardLock::Lost(const BoardDirectory& board) const {
  if (fd_ < 0) return false;
  FileSystem& files = board.files();
  FileStatus locked;
  FileStatus there;
  return files.StatOpen(fd_, &locked) != 0 ||
         files.StatEntry(board.handle(), kLockFileName, &there) != 0 || !there.SameFileAs(locked);
}

void BoardLock::Confirm(const BoardDirectory& board) {
  if (fd_ < 0) return;
  if (Lost(board)) EndForLostLock(board);
  FileSystem& files = board.files();
  FileStatus held;
  FileStatus directory;
  if (files.StatOpen(fd_, &held) != 0 || files.StatEntry(board.handle(), "", &directory) != 0) {
    return;
  }
  if (LockFileFaultOf(held, directory, board.operators()) != LockFileFault::kOpenToOthers) return;
  // The board's mode changed under the program: its lock file lets in users who may not write
  // the board now. It is replaced by a fresh one, taken before this one goes.
  BoardLock fresh;
  const LockResult taken = fresh.Acquire(board, false);
  if (!taken.taken()) EndForLostLock(board);
  Release();
  fd_ = std::exchange(fresh.fd_, -1);
}

void BoardLock::Release() {
  // Closed directly: a test's file system may be gone before the program that held the lock.
  if (fd_ >= 0) {
    ::close(fd_);
    // Makes a second Release, such as the destructor's, do nothing.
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
    // Root looks into every user's processes with its own rights.
    const OperatorRights rights(find_holder ? &board.rights() : nullptr);
    if (find_holder) look.holder = FindLockHolder(fd);
  }
  return look;
}

std::string HolderText(const LockHolder& holder) {
  // No positive process number means the holder is unknown, and LockReport then leaves its line
  // out.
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
      // The one state whose number depends on the errno kept in the result.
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
      const BoardOperators operators(result.board);
      report += FaultLine(LockFileFaultOf(result.found, result.board, operators));
      if (!operators.IsOperator(result.found.owner)) {
        report += "It belongs to user " + PrintableUserName(result.found.owner) +
                  ", who is not one of the board's operators.\r\n";
      }
      return report;
    }
  }
  return "";
}

void EndForLock(const LockResult& result) {
  // Call this only for a lock not taken: a taken one would end the program with status 0 and an
  // empty report.
  throw ProgramEnd{LockErrorNumber(result), LockReport(result), true};
}

void EndForLostLock(const BoardDirectory& board) {
  const std::string file = PrintableName((board.shown_path() / kLockFileName).string());
  throw ProgramEnd{kDosAccessDenied,
                   RuntimeErrorReport(kDosAccessDenied, kLostPlace) +
                       "The board's lock file was removed or replaced while the program held the "
                       "board: see " +
                       file + "\r\nAnother program may be at work on it; nothing more is done.\r\n",
                   true};
}

}  // namespace kesmor
