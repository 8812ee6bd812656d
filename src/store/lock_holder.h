// Who holds a lock on a file, as far as Linux tells, and whether one is held.
#ifndef KESMOR_STORE_LOCK_HOLDER_H_
#define KESMOR_STORE_LOCK_HOLDER_H_

#include "store/file_system.h"

namespace kesmor {

// Who holds a lock on the file open as `fd`, which this open could not take, as far as Linux
// tells. F_OFD_GETLK gives no process for a lock of an open file description (its l_pid is -1),
// and neither does /proc/locks on current kernels; what names the holder is /proc/<pid>/fdinfo,
// which shows a "lock:" line under the descriptor whose open holds it. So the processes whose
// descriptors this user may look at (its own; every process for root) are searched for one open
// on the same file with a lock on it; the user is that process's effective user. Nothing is found
// for a holder on another machine (a network file system), in another PID namespace, or behind
// /proc's own limits (another user's processes, hidepid): the holder then stays unknown. A
// descriptor passed on by fork is shared: the lowest such process id is named.
LockHolder FindLockHolder(int fd);

// Whether a lock held through another open of the file open as `fd` would keep a write lock on the
// whole file off, asked without taking any lock (F_OFD_GETLK, which an open for reading may ask,
// and which sees the program's own locks and any other program's): 0 with `*held` set, or the
// errno value where the file system cannot tell (ENOLCK, EINVAL, ...).
int TestForLock(int fd, bool* held);

}  // namespace kesmor

#endif  // KESMOR_STORE_LOCK_HOLDER_H_
