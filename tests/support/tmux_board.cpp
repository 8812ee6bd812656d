/*
 * Helpers for tests that run on a copied board: one copies the directory tree, one reads a file as
 * lines, and one looks up a terminal mode in stty output.
 */
#include "support/tmux_board.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace kesmor::testing {

void CopyBoard(const std::string& source, const std::string& target) {
  std::filesystem::copy(source, target, std::filesystem::copy_options::recursive);
}

std::vector<std::string> FileLines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

bool SttyFlagOn(std::string_view stty_output, std::string_view flag) {
  std::istringstream words{std::string(stty_output)};
  for (std::string word; words >> word;) {
    // Settings in stty output may end in ';'. Whole words are compared, so "-echo" does not count
    // as "echo".
    if (!word.empty() && word.back() == ';') word.pop_back();
    if (word == flag) return true;
  }
  return false;
}

}  // namespace kesmor::testing
