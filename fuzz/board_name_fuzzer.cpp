// Resolves arbitrary operator text in a small board directory. The resolver's promise: a name
// that is not absolute and has no ".." part lies in the board directory (a path relative to it),
// one path part for each part of the name, each the name's part or an existing entry that differs
// from it only in the case of its letters; an absolute name stays absolute. Anything else: no
// crash.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "store/dos_text_file.h"

namespace {

// One board for every run: a few files, two of them differing only in case, and a folder.
const std::filesystem::path& Board() {
  static const std::filesystem::path path = [] {
    std::filesystem::path board = std::filesystem::temp_directory_path() / "kesmor-fuzz-names";
    std::error_code ec;
    std::filesystem::remove_all(board, ec);
    std::filesystem::create_directories(board / "Sub", ec);
    for (const char* name : {"BULLET1.BBS", "bullet2.bbs", "Bullet2.BBS", "Sub/Inner.TXT"})
      std::ofstream(board / name) << "x";
    return board;
  }();
  return path;
}

bool SameIgnoringAsciiCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const kesmor::BoardDirectory board(Board());
  const std::filesystem::path resolved = board.Resolve(text);

  std::vector<std::string> parts;
  bool climbs = false;
  std::string part;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == '/' || text[i] == '\\') {
      if (part == "..") climbs = true;
      if (!part.empty() && part != ".") parts.push_back(part);
      part.clear();
    } else {
      part += text[i];
    }
  }
  const bool absolute = !text.empty() && (text[0] == '/' || text[0] == '\\');
  if (absolute) {
    if (!resolved.is_absolute()) std::abort();
    return 0;
  }
  if (climbs) return 0;

  std::vector<std::string> got;
  for (const auto& piece : resolved) got.push_back(piece.string());
  if (resolved.is_absolute() || parts.size() != got.size()) std::abort();
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (!SameIgnoringAsciiCase(got[i], parts[i])) std::abort();
  }
  return 0;
}
