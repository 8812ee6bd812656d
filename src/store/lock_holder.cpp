// The holder of a file's lock, searched for in /proc's fdinfo, and the lock asked for.
#include "store/lock_holder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

namespace kesmor {
namespace {

// The number a /proc entry is named for; 0 for any other name.
long NumberNamed(std::string_view name) {
  if (name.empty() || name.size() > 9) return 0;
  long number = 0;
  for (char c : name) {
    if (c < '0' || c > '9') return 0;
    number = number * 10 + (c - '0');
  }
  return number;
}

// Whether the descriptor's fdinfo shows a lock held through it.
bool HoldsLock(const std::string& process, const std::string& descriptor) {
  std::ifstream info(process + "/fdinfo/" + descriptor);
  std::string line;
  while (std::getline(info, line)) {
    if (line.starts_with("lock:")) return true;
  }
  return false;
}

// Whether one of the process's descriptors is open on the file and holds a lock on it.
bool HoldsLockOn(long pid, const struct stat& file) {
  const std::string process = "/proc/" + std::to_string(pid);
  DIR* fds = ::opendir((process + "/fd").c_str());
  if (fds == nullptr) return false;
  bool holds = false;
  while (const dirent* entry = ::readdir(fds)) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat target;
    if (::fstatat(::dirfd(fds), entry->d_name, &target, 0) != 0) continue;
    if (target.st_dev != file.st_dev || target.st_ino != file.st_ino) continue;
    if (HoldsLock(process, entry->d_name)) {
      holds = true;
      break;
    }
  }
  ::closedir(fds);
  return holds;
}

// The process's effective user, from the second number of its status's "Uid:" line.
std::optional<uid_t> EffectiveUser(long pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (!line.starts_with("Uid:")) continue;
    std::istringstream numbers(line.substr(4));
    unsigned long real = 0;
    unsigned long effective = 0;
    if (numbers >> real >> effective) return static_cast<uid_t>(effective);
    return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

int TestForLock(int fd, bool* held) {
  *held = false;
  struct flock whole = {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;  // from byte 0, length 0: the whole file
  int result;
  do {
    result = ::fcntl(fd, F_OFD_GETLK, &whole);
  } while (result != 0 && errno == EINTR);
  if (result != 0) return errno;
  *held = whole.l_type != F_UNLCK;
  return 0;
}

LockHolder FindLockHolder(int fd) {
  LockHolder holder;
  struct stat file;
  if (::fstat(fd, &file) != 0) return holder;
  DIR* processes = ::opendir("/proc");
  if (processes == nullptr) return holder;
  long lowest = 0;
  while (const dirent* entry = ::readdir(processes)) {
    const long pid = NumberNamed(entry->d_name);
    if (pid == 0 || (lowest != 0 && pid > lowest)) continue;
    if (HoldsLockOn(pid, file)) lowest = pid;
  }
  ::closedir(processes);
  if (lowest == 0) return holder;
  holder.pid = static_cast<pid_t>(lowest);
  holder.user = EffectiveUser(lowest);
  return holder;
}

}  // namespace kesmor
