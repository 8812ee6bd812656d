#include "store/board_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "store/dos_text_file.h"

namespace kesmor {

BoardLock::~BoardLock() { Release(); }

int BoardLock::Acquire(const BoardDirectory& board, bool* held_elsewhere) {
  Release();
  if (held_elsewhere != nullptr) *held_elsewhere = false;
  if (board.open_error() != 0) return DosErrorFromErrno(board.open_error());
  int fd = ::openat(board.handle(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return DosErrorFromErrno(errno);
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const bool busy = errno == EWOULDBLOCK;
    if (held_elsewhere != nullptr) *held_elsewhere = busy;
    int error = busy ? kDosAccessDenied : DosErrorFromErrno(errno);
    ::close(fd);
    return error;
  }
  fd_ = fd;
  return 0;
}

void BoardLock::Release() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
}

}  // namespace kesmor
