#include "board/menu_files.h"

#include <gtest/gtest.h>

#include <ostream>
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

constexpr const char* kRowNumber[] = {" 1", " 2", " 3", " 4", " 5", " 6", " 7", " 8", " 9", "10"};
const std::string kBlack = "\x1B[00;40;m";
const std::string kGreen = "\x1B[00;42;m";

std::string Spaces(std::size_t n) { return std::string(n, ' '); }

// BULLETIN.CLR of the menu board in the given colours, line by line as laid down for the file;
// a line longer than 255 bytes keeps its first 255.
std::string ExpectedAnsiMenu(const std::string& frame_color, const std::string& panel_color) {
  const std::string f = "\x1B[" + frame_color + "m";
  const std::string p = "\x1B[" + panel_color + "m";
  const std::string b = "\x1B[" + frame_color + "1m";
  std::vector<std::string> lines = {
      "\x02\x03\x1B[2J\x1B[1;1f",
      f + Spaces(23) + kMenuBoardTitle + Spaces(25) + kBlack,
      f + Spaces(2) + p + Spaces(72) + b + Spaces(4) + kBlack,
  };
  for (int r = 1; r <= 10; ++r) {
    lines.push_back(f + Spaces(2) + p + " " + kRowNumber[r - 1] + ") " + MenuBoardSlot(r) +
                    Spaces(2) + std::to_string(r + 10) + ") " + MenuBoardSlot(r + 10) + " " +
                    kBlack + Spaces(2) + f + Spaces(2) + kGreen);
  }
  lines.push_back(f + Spaces(2) + p + Spaces(72) + kBlack + kBlack + Spaces(2) + f + Spaces(2) +
                  kBlack);
  lines.push_back(f + Spaces(4) + kBlack + Spaces(72) + f + Spaces(2) + kBlack);
  lines.push_back(f + Spaces(78) + kBlack);
  std::string file;
  for (const std::string& line : lines) file += line.substr(0, 255) + "\r\n";
  return file;
}

class AnsiMenuTest : public ::testing::Test {
 protected:
  AnsiMenuTest() {
    program().session.table = testing::MenuBoardTable();
    program().session.config.menu_title = kMenuBoardTitle;
    program().session.config.ansi_files = true;
  }
  Program& program() { return machine_.program(); }
  std::string Written() const { return machine_.ReadFile("BULLETIN.CLR"); }
  std::string Write(const std::string& frame_color, const std::string& panel_color) {
    program().session.config.frame_color = frame_color;
    program().session.config.panel_color = panel_color;
    WriteMenuFiles(program().session.board, program().session.config, program().session.table);
    return Written();
  }

  HeadlessMachine machine_;
};

TEST_F(AnsiMenuTest, EmptyColoursLeaveBareSequences) {
  std::string expected = ExpectedAnsiMenu("", "");
  ASSERT_EQ(expected.size(), 1587u);
  EXPECT_EQ(Write("", ""), expected);

  std::vector<std::string> lines = DosLines(Written());
  ASSERT_EQ(lines.size(), 16u);
  EXPECT_EQ(lines[2], "\x1B[m  \x1B[m" + Spaces(72) + "\x1B[1m    " + kBlack);
}

TEST_F(AnsiMenuTest, ColoursAreCopiedVerbatim) {
  std::string expected = ExpectedAnsiMenu("0;1;33;44;", "0;30;47;");
  ASSERT_EQ(expected.size(), 1963u);
  EXPECT_EQ(Write("0;1;33;44;", "0;30;47;"), expected);

  std::vector<std::string> lines = DosLines(Written());
  ASSERT_EQ(lines.size(), 16u);
  // The bright frame colour puts "1m" straight after the frame colour's own text.
  EXPECT_EQ(lines[2],
            "\x1B[0;1;33;44;m  \x1B[0;30;47;m" + Spaces(72) + "\x1B[0;1;33;44;1m    " + kBlack);
  // Row 10 of the panel has one space before its number, rows 1 to 9 two.
  EXPECT_TRUE(lines[3].starts_with("\x1B[0;1;33;44;m  \x1B[0;30;47;m  1) ")) << lines[3];
  EXPECT_TRUE(lines[12].starts_with("\x1B[0;1;33;44;m  \x1B[0;30;47;m 10) ")) << lines[12];
  EXPECT_TRUE(lines[12].ends_with(kGreen));
}

// The longest line is line 14, 114 + 2f + p bytes for colour texts of f and p bytes.
struct CutCase {
  std::size_t frame_length;
  std::size_t panel_length;
  std::size_t file_size;
  std::string line14_end;
};

void PrintTo(const CutCase& c, std::ostream* out) {
  *out << "colour texts of " << c.frame_length << " and " << c.panel_length << " bytes";
}

class AnsiMenuCutTest : public AnsiMenuTest, public ::testing::WithParamInterface<CutCase> {};

TEST_P(AnsiMenuCutTest, LinesStopAt255Bytes) {
  const CutCase& c = GetParam();
  std::string frame(c.frame_length, '3');
  std::string panel(c.panel_length, '4');
  std::string written = Write(frame, panel);
  EXPECT_EQ(written.size(), c.file_size);
  EXPECT_EQ(written, ExpectedAnsiMenu(frame, panel));

  std::vector<std::string> lines = DosLines(written);
  ASSERT_EQ(lines.size(), 16u);
  for (const std::string& line : lines) EXPECT_LE(line.size(), 255u);
  EXPECT_TRUE(lines[13].ends_with(c.line14_end)) << lines[13];
}

INSTANTIATE_TEST_SUITE_P(LongColours, AnsiMenuCutTest,
                         ::testing::Values(
                             // Line 14 exactly 255 bytes: nothing is cut.
                             CutCase{0, 141, 1587 + 12 * 141, "  \x1B[m  " + kBlack},
                             // One byte more: line 14 loses the final "m".
                             CutCase{0, 142, 1587 + 12 * 142 - 1, "  \x1B[m  \x1B[00;40;"},
                             // Lines 3 to 15 all cut, lines 1, 2 and 16 whole; line 14 stops right
                             // after the two black resets and the two spaces of the black band.
                             CutCase{100, 55, 12 + 190 + 13 * 255 + 190 + 16 * 2,
                                     std::string(55, '4') + "m" + Spaces(72) + kBlack + kBlack +
                                         "  "}));

}  // namespace
}  // namespace kesmor
