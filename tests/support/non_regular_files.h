#ifndef KESMOR_TESTS_SUPPORT_NON_REGULAR_FILES_H_
#define KESMOR_TESTS_SUPPORT_NON_REGULAR_FILES_H_

#include <filesystem>
#include <string>
#include <vector>

namespace kesmor::testing {

// The kinds of board entry that are not regular files and must never be opened for their data.
enum class SpecialFile {
  kFifo,        // a named pipe: an open for reading would wait for a writer
  kZeroLink,    // a symlink to /dev/zero: endless bytes
  kCharDevice,  // /dev/zero made in the board with mknod (needs root)
  kSocket,      // a bound Unix socket
};

// Every kind this process can make: kCharDevice only as root.
std::vector<SpecialFile> MakeableSpecialFiles();
std::string SpecialFileName(SpecialFile kind);

// Makes `path` an entry of that kind, replacing what was there; fails the test when it cannot.
void MakeSpecialFile(const std::filesystem::path& path, SpecialFile kind);

}  // namespace kesmor::testing

#endif  // KESMOR_TESTS_SUPPORT_NON_REGULAR_FILES_H_
