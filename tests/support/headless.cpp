#include "support/headless.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "panel/status_line.h"
#include "shell/startup.h"

namespace kesmor::testing {

ScriptedKeyboard& ScriptedKeyboard::Type(std::string_view text) {
  for (char c : text) keys_.push_back(static_cast<uint8_t>(c));
  return *this;
}

ScriptedKeyboard& ScriptedKeyboard::Line(std::string_view text) { return Type(text).Type("\r"); }

ScriptedKeyboard& ScriptedKeyboard::Extended(uint8_t scan_code) {
  keys_.push_back(0);
  keys_.push_back(scan_code);
  return *this;
}

ScriptedKeyboard& ScriptedKeyboard::Break() {
  keys_.push_back(kKeyBreak);
  return *this;
}

ScriptedKeyboard& ScriptedKeyboard::Inspect(std::function<void()> check) {
  keys_.push_back(std::move(check));
  return *this;
}

void ScriptedKeyboard::RunInspections() {
  while (!keys_.empty() && std::holds_alternative<std::function<void()>>(keys_.front())) {
    auto check = std::move(std::get<std::function<void()>>(keys_.front()));
    keys_.pop_front();
    check();
  }
}

int ScriptedKeyboard::ReadKey() {
  if (broken_) return kKeyBreak;
  RunInspections();
  if (keys_.empty()) throw std::runtime_error("the keyboard script ran out of keys");
  int key = std::get<int>(keys_.front());
  keys_.pop_front();
  if (key == kKeyBreak) broken_ = true;
  return key;
}

bool ScriptedKeyboard::KeyAvailable() {
  RunInspections();
  if (!keys_.empty() && std::get<int>(keys_.front()) == kKeyBreak) broken_ = true;
  return !keys_.empty();
}

void ScriptedKeyboard::DiscardTypeahead() {
  std::erase_if(keys_, [](const Step& step) { return std::holds_alternative<int>(step); });
}

int WatchedKeyboard::ReadKey() {
  std::string status = screen_.RowText(kStatusLine);
  status.erase(status.find_last_not_of(' ') + 1);
  reads_.push_back(
      {status, screen_.cursor_column(), screen_.cursor_row(), screen_.cursor_visible()});
  return ScriptedKeyboard::ReadKey();
}

TempDirectory::TempDirectory(const std::filesystem::path& base) {
  std::string pattern = (base / "kesmor-test-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDirectory::~TempDirectory() {
  std::error_code ec;
  // Read-only files made by a test must not stop the clean-up.
  for (auto& entry : std::filesystem::recursive_directory_iterator(path_, ec)) {
    std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
  }
  std::filesystem::remove_all(path_, ec);
}

void TempBoard::WriteFile(std::string_view name, std::string_view bytes) const {
  std::ofstream out(board_path() / std::string(name), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string TempBoard::ReadFile(std::string_view name) const {
  std::ifstream in(board_path() / std::string(name), std::ios::binary);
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
  std::filesystem::permissions(board_path() / std::string(name),
                               std::filesystem::perms::owner_read |
                                   std::filesystem::perms::group_read |
                                   std::filesystem::perms::others_read);
}

std::vector<std::string> TempBoard::FileNames() const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(board_path())) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::pair<std::string, std::string>> TempBoard::Files() const {
  std::vector<std::pair<std::string, std::string>> files;
  for (const std::string& name : FileNames()) {
    const bool regular = std::filesystem::is_regular_file(board_path() / name);
    files.emplace_back(name, regular ? ReadFile(name) : "<directory>");
  }
  return files;
}

HeadlessMachine::HeadlessMachine(PlatformFacts facts)
    : program_(
          std::make_unique<Program>(Platform{screen_, display_, keyboard_, speaker_, clock_, facts},
                                    BoardDirectory(board_path()))) {}

ProgramEnd HeadlessMachine::Run() { return RunProgram(*program_); }

std::string DataFileOf(const std::vector<std::string>& descriptions) {
  std::string bytes;
  for (int n = 1; n <= kSlotCount; ++n) {
    std::string line = n <= static_cast<int>(descriptions.size()) ? descriptions[n - 1]
                                                                  : std::string(kEmptySlotMarker);
    line.resize(kDescriptionLength, ' ');
    bytes += line + "\r\n";
  }
  return bytes;
}

}  // namespace kesmor::testing
