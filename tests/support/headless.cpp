/*
 * Gives tests a board in a directory of its own and a program that runs on it without a terminal.
 * TempDirectory makes the directory and removes it at the end, TempBoard reads and changes the
 * files in it, and HeadlessMachine joins such a board to a headless platform and runs the program
 * from start to finish.
 */
#include "support/headless.h"

#include "store/board_history.h"
#include "store/hidden_names.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <utility>

#include "shell/startup.h"

namespace kesmor::testing {

TempDirectory::TempDirectory(const std::filesystem::path& base) {
  std::string pattern = (base / "kesmor-test-XXXXXX").string();
  // mkdtemp writes the chosen name over the X's in place, so the pattern must be a string it can
  // change, and holds the real path afterwards.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDirectory::~TempDirectory() {
  std::error_code ec;
  // Read-only files made by a test must not stop the clean-up.
  for (auto& entry : std::filesystem::recursive_directory_iterator(path_, ec)) {
    // Errors go into `ec` and are passed over, so that a failed change of mode does not throw out
    // of the destructor.
    std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
  }
  std::filesystem::remove_all(path_, ec);
}

void TempBoard::WriteFile(std::string_view name, std::string_view bytes) const {
  // Binary mode keeps CR LF and other control bytes as given; a file already there is replaced
  // whole.
  std::ofstream out(board_path() / std::string(name), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string TempBoard::ReadFile(std::string_view name) const {
  std::ifstream in(board_path() / std::string(name), std::ios::binary);
  // The check does not end the test: a missing file is reported as a failure and the result is
  // empty.
  EXPECT_TRUE(in.good()) << "missing file " << name;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

bool TempBoard::FileExists(std::string_view name) const {
  return std::filesystem::exists(board_path() / std::string(name));
}

void TempBoard::RemoveFile(std::string_view name) const {
  std::filesystem::remove(board_path() / std::string(name));
}

void TempBoard::MakeReadOnly(std::string_view name) const {
  // Replaces the whole mode, leaving 0444, so execute bits go as well as write bits.
  std::filesystem::permissions(board_path() / std::string(name),
                               std::filesystem::perms::owner_read |
                                   std::filesystem::perms::group_read |
                                   std::filesystem::perms::others_read);
}

std::vector<std::string> TempBoard::FileNames() const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(board_path())) {
    std::string name = entry.path().filename().string();
    // The lock and the history are the program's own, not the board's files.
    if (name != kLockFileName && name != kHistoryDirectoryName) names.push_back(std::move(name));
  }
  // Directory order is unspecified; sorting lets two listings be compared directly.
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::pair<std::string, std::string>> TempBoard::Files() const {
  std::vector<std::pair<std::string, std::string>> files;
  for (const std::string& name : FileNames()) {
    const bool regular = std::filesystem::is_regular_file(board_path() / name);
    // Whatever is not a regular file gets this fixed text, so only its name counts in a
    // comparison.
    files.emplace_back(name, regular ? ReadFile(name) : "<directory>");
  }
  return files;
}

std::vector<std::pair<std::string, std::string>> TempBoard::FilesButTable() const {
  std::vector<std::pair<std::string, std::string>> files = Files();
  std::erase_if(files, [](const auto& file) { return file.first == "KESMOR.DAT"; });
  return files;
}

// The base makes the directory first, because the program is built on its path; the program also
// needs the platform already built.
HeadlessMachine::HeadlessMachine(PlatformFacts facts, const std::filesystem::path& base)
    : TempBoard(base),
      platform_(std::move(facts)),
      program_(std::make_unique<Program>(platform_.platform(), BoardDirectory(board_path()))) {}

ProgramEnd HeadlessMachine::Run() { return RunProgram(*program_); }

std::string DataFileOf(const std::vector<std::string>& descriptions) {
  std::string bytes;
  for (int n = 1; n <= kSlotCount; ++n) {
    // Slots past the given descriptions get the free marker: with two descriptions, slot 3 is the
    // first free one. An empty description is not a free slot but a line of spaces, and
    // descriptions beyond kSlotCount are left out.
    std::string line = n <= static_cast<int>(descriptions.size()) ? descriptions[n - 1]
                                                                  : std::string(kEmptySlotMarker);
    // Pads a short description and cuts a long one, so each record is kDescriptionLength bytes
    // plus CR LF.
    line.resize(kDescriptionLength, ' ');
    bytes += line + "\r\n";
  }
  return bytes;
}

}  // namespace kesmor::testing
