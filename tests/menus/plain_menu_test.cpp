/*
 * Checks the plain bulletin menu byte by byte, once with box characters around it and once
 * without. A fixture fills a headless machine's session with a fixed table and title, and each
 * test picks the layout, has the menus written and reads the file back. The expected text is built
 * independently here, then single columns are checked by index so that a shift shows where it
 * happened.
 */
#include "board/menu_files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/headless.h"
#include "support/menu_board.h"

namespace kesmor {
namespace {

using testing::DosLines;
using testing::HeadlessMachine;
using testing::kMenuBoardTitle;
using testing::MenuBoardSlot;

// Padded to two characters so that row 10 lines up with rows 1 to 9; the right column's numbers,
// 11 to 20, need no padding.
constexpr const char* kRowNumber[] = {" 1", " 2", " 3", " 4", " 5", " 6", " 7", " 8", " 9", "10"};

class PlainMenuTest : public ::testing::Test {
 protected:
  PlainMenuTest() {
    program().session.table = testing::MenuBoardTable();
    program().session.config.menu_title = kMenuBoardTitle;
  }
  Program& program() { return machine_.program(); }
  std::string Written() const { return machine_.ReadFile("BULLETIN.BBS"); }

  HeadlessMachine machine_;
};

TEST_F(PlainMenuTest, FramedLayoutIsDrawnInBoxCharacters) {
  program().session.config.framed_menu = true;
  WriteMenuFiles(program().session.board, program().session.config, program().session.table);

  std::string expected = "\x02\x03\x0C\r\n";
  expected += std::string(23, ' ') + "\xD5" + std::string(30, '\xCD') + "\xB8\r\n";
  expected += std::string(23, ' ') + "\xB3" + kMenuBoardTitle + "\xB3\r\n";
  // 20 + 1 + 30 + 1 + 21 gives the 73 characters between the corners, the same as the bottom edge.
  expected += "  \xD5" + std::string(20, '\xCD') + "\xCF" + std::string(30, '\xCD') + "\xCF" +
              std::string(21, '\xCD') + "\xB8\r\n";
  for (int r = 1; r <= 10; ++r) {
    expected += "  \xB3" + std::string(kRowNumber[r - 1]) + ") " + MenuBoardSlot(r) + "    " +
                std::to_string(r + 10) + ") " + MenuBoardSlot(r + 10) + " \xB3\r\n";
  }
  expected += "  \xD4" + std::string(73, '\xCD') + "\xBE\r\n";
  // Checks the expected text itself first: 5 + 2 * 57 + 12 * 79 bytes, line ends included.
  ASSERT_EQ(expected.size(), 1067u);
  EXPECT_EQ(Written(), expected);

  // Columns from 1: the title box over columns 24 to 55 meets the frame in the two tees; the
  // descriptions in 8 to 37 and 46 to 75 between the sides in 3 and 77.
  std::vector<std::string> lines = DosLines(Written());
  ASSERT_EQ(lines.size(), 15u);
  EXPECT_EQ(lines[1][23], '\xD5');
  EXPECT_EQ(lines[1][54], '\xB8');
  EXPECT_EQ(lines[3][23], '\xCF');
  EXPECT_EQ(lines[3][54], '\xCF');
  EXPECT_EQ(lines[4].substr(0, 7), "  \xB3 1) ");
  // The literal is split because "\xB3" directly followed by "10" would be read as one longer hex
  // escape.
  EXPECT_EQ(lines[13].substr(0, 7), std::string("  \xB3") + "10) ");
  EXPECT_EQ(lines[13].substr(7, 30), MenuBoardSlot(10));
  EXPECT_EQ(lines[13].substr(41, 4), "20) ");
  EXPECT_EQ(lines[13].substr(45, 30), MenuBoardSlot(20));
  EXPECT_EQ(lines[13][76], '\xB3');
}

TEST_F(PlainMenuTest, UnframedLayoutKeepsTheSameColumns) {
  program().session.config.framed_menu = false;
  WriteMenuFiles(program().session.board, program().session.config, program().session.table);

  std::string expected = "\x02\x03\x0C\r\n\r\n";
  expected += std::string(24, ' ') + kMenuBoardTitle + "\r\n\r\n";
  for (int r = 1; r <= 10; ++r) {
    // Spaces stand in for both sides, so a row is still 79 bytes with its line end.
    expected += "   " + std::string(kRowNumber[r - 1]) + ") " + MenuBoardSlot(r) + "    " +
                std::to_string(r + 10) + ") " + MenuBoardSlot(r + 10) + "  \r\n";
  }
  expected += "\r\n";
  ASSERT_EQ(expected.size(), 857u);
  EXPECT_EQ(Written(), expected);

  std::vector<std::string> lines = DosLines(Written());
  ASSERT_EQ(lines.size(), 15u);
  // Without a length, this also proves that nothing follows the title.
  EXPECT_EQ(lines[2].substr(24), kMenuBoardTitle);
  EXPECT_EQ(lines[4].substr(0, 7), "    1) ");
  EXPECT_EQ(lines[13].substr(0, 7), "   10) ");
  EXPECT_EQ(lines[6].substr(7, 30), std::string(30, '.'));  // slot 3 is free
  EXPECT_EQ(lines[13].substr(45, 30), MenuBoardSlot(20));
  EXPECT_EQ(lines[14], "");
}

}  // namespace
}  // namespace kesmor
