// Each of descriptors 0, 1 and 2 left closed at start opened on /dev/null, or on the root.
#include "platform/standard_streams.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace kesmor {

int OpenClosedStandardStreams() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free descriptor is this one: those below it are open by now.
    int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (opened < 0) opened = ::open("/", O_RDONLY | O_DIRECTORY);
    if (opened < 0) return errno;
    if (opened != fd) {
      const int moved = ::dup2(opened, fd);
      const int error = errno;
      ::close(opened);
      if (moved != fd) return error;
    }
  }
  return 0;
}

}  // namespace kesmor
