// The board's lock: one program at a time works a board, and a reader can look who does.
#ifndef KESMOR_STORE_BOARD_LOCK_H_
#define KESMOR_STORE_BOARD_LOCK_H_

#include <sys/types.h>

#include <filesystem>
#include <string>

#include "store/board_operators.h"
#include "store/file_system.h"

namespace kesmor {

class BoardDirectory;

// How a try for the board's lock ended.
enum class LockState {
  kTaken,       // held until Release, or until the BoardLock goes
  kBusy,        // another program holds it; `holder` names it where the system can tell
  kNoLocks,     // the board's file system offers no such lock; `error` is the lock call's errno
  kNotOurs,     // the entry under the lock file's name is not the program's own; `found` is it
  kCannotOpen,  // the lock file could not be opened or made; `error` is the failing call's errno
};

struct LockResult {
  LockState state = LockState::kTaken;
  int error = 0;
  LockHolder holder;
  std::filesystem::path file;  // the lock file, as the operator would name it
  FileStatus found;            // kNotOurs: what is under its name
  FileStatus board;            // the board directory, when it could be looked at

  bool taken() const { return state == LockState::kTaken; }
};

// Why an entry is not the program's lock file.
enum class LockFileFault {
  kNone,
  kNotRegular,    // a symlink, directory, named pipe, socket or device
  kLinks,         // it has a second name (a hard link)
  kOwner,         // not one of the board's operators' (BoardOperators)
  kOpenToOthers,  // users who may not write the board may open it (LockFileMode)
};

// The lock file's permission bits: 0600, or 0660 on a board directory its group may write, the
// group then the directory's. A user who may only read the board can neither open it for writing
// nor take a read lock that would hold the program off.
mode_t LockFileMode(const FileStatus& board);

// What is wrong with `file` (an lstat or fstat) as the lock file of the board directory `board`,
// whose operators are `operators`; kNone when nothing. Any operator's lock file is the board's.
LockFileFault LockFileFaultOf(const FileStatus& file, const FileStatus& board,
                              const BoardOperators& operators);

// Keeps a second program away from a board directory while this one runs: a write lock on the
// whole of the board's lock file (kLockFileName), held by this open of it (an open file
// description lock, which network file systems with locking pass to their server). A lock on
// the directory itself would be open to anyone who may read it; a lock on KESMOR.DAT would be
// lost when a save renames a new file over it. The lock counts only while the file under the
// name is the one locked: one removed or replaced by hand meanwhile is noticed before the next
// unit (Confirm), and a unit's journal holds a lock of its own (UnitJournal), so that a program
// that took the name over meanwhile tells a unit at work from one left by a stopped run.
class BoardLock {
 public:
  BoardLock() = default;
  ~BoardLock();
  BoardLock(const BoardLock&) = delete;
  BoardLock& operator=(const BoardLock&) = delete;

  // Takes the lock without waiting, all calls through the board's files and relative to its
  // directory. The lock file is opened for writing, never through a symlink; a missing one is
  // made with LockFileMode and the directory's owner and group (where this user may give files
  // away). One that LockFileFaultOf finds wrong is refused (kNotOurs) and left as it is, but for
  // an operator's file open to more users than LockFileMode allows, which is removed and made
  // afresh. The lock is held once the file locked is still the one under the name (tried again
  // otherwise). `find_holder`: when busy, look for the holder (FindLockHolder, a search of /proc
  // made with the operator's own rights, so that root finds any user's).
  LockResult Acquire(const BoardDirectory& board, bool find_holder = true);
  void Release();

  bool held() const { return fd_ >= 0; }
  // True when the lock is held but the file under the lock file's name is no longer the one
  // locked (removed, or replaced by another), or the file system fails to tell.
  bool Lost(const BoardDirectory& board) const;
  // Before a unit: a lock file removed or replaced since the lock was taken ends the program
  // (EndForLostLock), as another program may hold the board now; one that the board's mode now
  // makes open to users who may not write the board is replaced by a fresh one, locked before
  // this one is let go. Nothing when no lock is held.
  void Confirm(const BoardDirectory& board);

 private:
  int fd_ = -1;
};

// What a look at the board's lock tells: whether a program works on the board at this moment.
struct LockLook {
  enum class State {
    kFree,        // no lock file, none of the program's (no run could take it), or no lock on it
    kHeld,        // a program holds it; `holder` names it where the system can tell
    kCannotTell,  // the lock file could not be opened to ask, or its file system cannot tell
  };
  State state = State::kFree;
  LockHolder holder;
  int error = 0;  // kCannotTell: the errno value of the call that failed

  bool held() const { return state == State::kHeld; }
};

// Looks whether a program holds the board's lock, as a reader may: without taking the lock and
// changing nothing. The lock file is opened for reading only (never through a symlink, and only
// when it is a regular file: a device is not opened) and asked with TestForLock. `find_holder`:
// when held, look for the holder (FindLockHolder).
LockLook LookAtLock(const BoardDirectory& board, bool find_holder = true);

// "process 4242 of user alice", "process 4242", or empty when the system cannot tell.
std::string HolderText(const LockHolder& holder);

// The runtime error report of a lock not taken, and its error number: busy, error 005 at
// 0110:0101 and a line naming the holder when known; a lock file that could not be opened, the
// open's error at 0110:0102; a file system without locks, 162 at 0110:0103; a lock file not the
// program's own, 005 at 0110:0104, with lines naming the file, what is wrong and its owner when
// that is another user. Names are escaped (PrintableName).
std::string LockReport(const LockResult& result);
int LockErrorNumber(const LockResult& result);

// Ends the program with LockReport and LockErrorNumber as its status.
[[noreturn]] void EndForLock(const LockResult& result);

// Ends the program for a lock lost while it ran (BoardLock::Confirm): error 005 at 0110:0106, with
// lines naming the lock file and saying that nothing more is done.
[[noreturn]] void EndForLostLock(const BoardDirectory& board);

}  // namespace kesmor

#endif  // KESMOR_STORE_BOARD_LOCK_H_
