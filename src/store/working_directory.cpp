#include "store/working_directory.h"

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "store/dos_text_file.h"

namespace kesmor {

int WorkingDirectoryError() {
  // A removed directory keeps no name (getcwd fails with ENOENT) and no links, though it can
  // still be opened as ".".
  struct stat here {};
  if (::stat(".", &here) != 0) return errno == ENOENT ? kDosPathNotFound : DosErrorFromErrno(errno);
  if (here.st_nlink == 0) return kDosPathNotFound;
  std::error_code error;
  if (const std::filesystem::path name = std::filesystem::current_path(error); !error) return 0;
  return error.value() == ENOENT ? kDosPathNotFound : DosErrorFromErrno(error.value());
}

}  // namespace kesmor
