#ifndef KESMOR_TESTS_SUPPORT_SOURCE_DOCUMENTS_H_
#define KESMOR_TESTS_SUPPORT_SOURCE_DOCUMENTS_H_

// Header only: it needs the test binary's KESMOR_SOURCE_DIR.

#include <filesystem>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "support/demo_in_tmux.h"

namespace kesmor::testing {

// A file of the source tree as checked in ("README.md", "doc/kesmor.1").
inline std::string SourceFile(const std::filesystem::path& relative) {
  return ReadBytes(std::filesystem::path(KESMOR_SOURCE_DIR) / relative);
}

// The rows of the README's table whose header line begins with `header`, each a whole line,
// without the header and its |--- line; empty when there is no such table.
inline std::vector<std::string> ReadmeTableRows(std::string_view header) {
  std::istringstream readme(SourceFile("README.md"));
  std::vector<std::string> rows;
  std::string line;
  bool in_table = false;
  while (std::getline(readme, line)) {
    if (!in_table) {
      in_table = line.starts_with(header);
      continue;
    }
    if (line.starts_with("|---")) continue;
    if (!line.starts_with("|")) break;
    rows.push_back(line);
  }
  return rows;
}

}  // namespace kesmor::testing

#endif  // KESMOR_TESTS_SUPPORT_SOURCE_DOCUMENTS_H_
