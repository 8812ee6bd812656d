/*
 * Builds one fixed twenty-slot board, both as a table and as data file bytes, and splits DOS text
 * into lines. Both forms take their text from the same slot function, so they agree slot by slot.
 */
#include "support/menu_board.h"

#include <gtest/gtest.h>

#include <map>

namespace kesmor::testing {

std::string MenuBoardSlot(int k) {
  static const std::map<int, std::string> kBulletins = {
      {1, "Board rules"},
      {2, "New files this week"},
      {5, "Sysop's holiday"},
      {9, "Ninth"},
      {10, "Tenth: the last of the left"},
      {11, "Eleventh"},
      {12, "Local BBS list"},
      {19, "Nearly the end"},
      {20, "Thirty characters, every one!!"},
  };
  auto found = kBulletins.find(k);
  if (found == kBulletins.end()) return std::string(30, '.');
  std::string text = found->second;
  text.resize(30, ' ');
  return text;
}

BulletinTable MenuBoardTable() {
  BulletinTable table;
  for (int k = 1; k <= 20; ++k) table.SetSlot(k, MenuBoardSlot(k));
  return table;
}

std::string MenuBoardDataFile() {
  std::string bytes;
  for (int k = 1; k <= 20; ++k) bytes += MenuBoardSlot(k) + "\r\n";
  return bytes;
}

std::vector<std::string> DosLines(const std::string& file) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = file.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(file.substr(start, end - start));
  }
  // With no CR LF left, start is just past the last one: for "a\r\nb" it is 3 of 4 bytes, so the
  // check fails, yet the lines found are still returned.
  EXPECT_EQ(start, file.size()) << "bytes after the last line end";
  return lines;
}

}  // namespace kesmor::testing
