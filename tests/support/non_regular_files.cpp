/*
 * Lists, names and creates directory entries that are not regular files. The list leaves out the
 * kind that needs root, so a test looping over it can make each one.
 */
#include "support/non_regular_files.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

namespace kesmor::testing {

std::vector<SpecialFile> MakeableSpecialFiles() {
  std::vector<SpecialFile> kinds = {SpecialFile::kFifo, SpecialFile::kZeroLink,
                                    SpecialFile::kSocket};
  if (::geteuid() == 0) kinds.push_back(SpecialFile::kCharDevice);
  return kinds;
}

std::string SpecialFileName(SpecialFile kind) {
  switch (kind) {
    case SpecialFile::kFifo:
      return "named pipe";
    case SpecialFile::kZeroLink:
      return "symlink to /dev/zero";
    case SpecialFile::kCharDevice:
      return "character device";
    case SpecialFile::kSocket:
      return "socket";
  }
  return "?";
}

void MakeSpecialFile(const std::filesystem::path& path, SpecialFile kind) {
  std::error_code ec;
  // Clears the name first, because mkfifo, mknod, bind and create_symlink refuse an existing one.
  // With an error code, a missing path does not throw.
  std::filesystem::remove(path, ec);
  switch (kind) {
    case SpecialFile::kFifo:
      ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0) << path;
      return;
    case SpecialFile::kZeroLink:
      // This overload throws filesystem_error on failure, where the other kinds fail an assertion.
      std::filesystem::create_symlink("/dev/zero", path);
      return;
    case SpecialFile::kCharDevice:
      ASSERT_EQ(::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 5)), 0) << path;
      return;
    case SpecialFile::kSocket: {
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      // Strictly less leaves room for the terminating zero, which the copy below includes.
      ASSERT_LT(path.native().size(), sizeof address.sun_path) << path;
      std::memcpy(address.sun_path, path.c_str(), path.native().size() + 1);
      int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
      ASSERT_GE(fd, 0);
      ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0) << path;
      ::close(fd);  // the bound name stays in the directory
      return;
    }
  }
}

}  // namespace kesmor::testing
