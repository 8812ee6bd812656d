#ifndef KESMOR_TESTS_SUPPORT_BOARD_SNAPSHOT_H_
#define KESMOR_TESTS_SUPPORT_BOARD_SNAPSHOT_H_

// Header only: a picture of a directory to compare before and after, owners and modes included.

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>
#include <sstream>
#include <string>

#include "store/board_history.h"
#include "store/hidden_names.h"

namespace kesmor::testing {

// One entry of a directory: its bytes (a directory's are left empty), its type and permission
// bits, and its owner and group.
struct EntryPicture {
  std::string bytes;
  mode_t mode = 0;
  uid_t uid = 0;
  gid_t gid = 0;
  bool operator==(const EntryPicture&) const = default;
};

inline void PrintTo(const EntryPicture& picture, std::ostream* out) {
  *out << std::oct << picture.mode << std::dec << " " << picture.uid << ":" << picture.gid << " "
       << picture.bytes.size() << " bytes";
}

using DirectorySnapshot = std::map<std::string, EntryPicture>;

// Every entry of `directory` by name, never followed through a link, but for the board's lock file
// (made once and left) and its history directory, which are the program's own.
inline DirectorySnapshot SnapshotOf(const std::filesystem::path& directory) {
  DirectorySnapshot snapshot;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    const std::string name = entry.path().filename().string();
    if (name == kLockFileName || name == kHistoryDirectoryName) continue;
    struct stat info {};
    EntryPicture picture;
    if (::lstat(entry.path().c_str(), &info) == 0) {
      picture.mode = info.st_mode;
      picture.uid = info.st_uid;
      picture.gid = info.st_gid;
    }
    if (S_ISREG(info.st_mode)) {
      std::ifstream in(entry.path(), std::ios::binary);
      std::ostringstream bytes;
      bytes << in.rdbuf();
      picture.bytes = bytes.str();
    } else if (S_ISLNK(info.st_mode)) {
      picture.bytes = std::filesystem::read_symlink(entry.path()).string();
    }
    snapshot[name] = std::move(picture);
  }
  return snapshot;
}

}  // namespace kesmor::testing

#endif  // KESMOR_TESTS_SUPPORT_BOARD_SNAPSHOT_H_
