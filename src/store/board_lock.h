#ifndef KESMOR_STORE_BOARD_LOCK_H_
#define KESMOR_STORE_BOARD_LOCK_H_

namespace kesmor {

class BoardDirectory;

// Keeps a second program away from a board directory while this one runs. The lock is held on
// the directory itself, not on a file: saves replace KESMOR.DAT by rename, which would drop a lock
// on the file's inode.
class BoardLock {
 public:
  BoardLock() = default;
  ~BoardLock();
  BoardLock(const BoardLock&) = delete;
  BoardLock& operator=(const BoardLock&) = delete;

  // Takes the lock without waiting. Gives 0, or the DOS error number: 5 when another program holds
  // the board, as a sharing violation would (and `*held_elsewhere`, when given, says it was that
  // and not a directory this user may not open).
  int Acquire(const BoardDirectory& board, bool* held_elsewhere = nullptr);
  void Release();

 private:
  int fd_ = -1;
};

}  // namespace kesmor

#endif  // KESMOR_STORE_BOARD_LOCK_H_
