#ifndef KESMOR_TESTS_SUPPORT_HEADLESS_H_
#define KESMOR_TESTS_SUPPORT_HEADLESS_H_

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "operations/program.h"
#include "platform/platform_facts.h"
#include "support/headless_platform.h"

namespace kesmor::testing {

// A fresh temporary directory, removed with everything in it at the end of the test (read-only
// files included). `base` is where it is made: the system's temporary directory by default.
class TempDirectory {
 public:
  explicit TempDirectory(
      const std::filesystem::path& base = std::filesystem::temp_directory_path());
  ~TempDirectory();
  TempDirectory(const TempDirectory&) = delete;
  TempDirectory& operator=(const TempDirectory&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// A board directory of the tests' own, fresh and temporary, with the file helpers they use.
class TempBoard {
 public:
  explicit TempBoard(const std::filesystem::path& base = std::filesystem::temp_directory_path())
      : directory_(base) {}

  const std::filesystem::path& board_path() const { return directory_.path(); }
  // Writes a file into the board directory, bytes as given.
  void WriteFile(std::string_view name, std::string_view bytes) const;
  // The bytes of a file in the board directory; fails the test when it is missing.
  std::string ReadFile(std::string_view name) const;
  bool FileExists(std::string_view name) const;
  void RemoveFile(std::string_view name) const;
  // Takes every write permission bit away, as the DOS read-only attribute would.
  void MakeReadOnly(std::string_view name) const;
  // The names of the entries in the board directory, sorted, hidden ones included, but for the
  // board's lock file, which the program makes once and leaves (a test looks at it by name).
  std::vector<std::string> FileNames() const;
  // Every entry with its bytes, sorted by name: a picture of the whole board to compare.
  std::vector<std::pair<std::string, std::string>> Files() const;
  // The same without KESMOR.DAT: the bulletin files and whatever else lies on the board.
  std::vector<std::pair<std::string, std::string>> FilesButTable() const;

 private:
  TempDirectory directory_;
};

// A whole headless machine with a program on a board in a temporary directory.
class HeadlessMachine : public TempBoard {
 public:
  // The board is made in `base` (TempDirectory).
  explicit HeadlessMachine(PlatformFacts facts = {}, const std::filesystem::path& base =
                                                         std::filesystem::temp_directory_path());

  ScreenMemory& screen() { return platform_.screen; }
  WatchedKeyboard& keyboard() { return platform_.keyboard; }
  HeadlessDisplay& display() { return platform_.display; }
  EventLog& log() { return platform_.log; }
  Program& program() { return *program_; }

  // Runs the whole program to its end.
  ProgramEnd Run();

 private:
  HeadlessPlatform platform_;
  std::unique_ptr<Program> program_;
};

// Names the cases of a parameterised test by their `name` member.
struct CaseName {
  template <class Param>
  std::string operator()(const ::testing::TestParamInfo<Param>& param_info) const {
    return param_info.param.name;
  }
};

// A KESMOR.DAT of the given descriptions (each padded to 30 bytes), free slots after them.
std::string DataFileOf(const std::vector<std::string>& descriptions);

}  // namespace kesmor::testing

#endif  // KESMOR_TESTS_SUPPORT_HEADLESS_H_
