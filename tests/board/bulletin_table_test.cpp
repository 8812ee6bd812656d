/*
 * Checks how KESMOR.DAT becomes the slots of a BulletinTable and how the table is written back.
 * Each test puts its bytes on the board of a fresh HeadlessMachine. Loading opens one DosTextFile
 * and calls LoadSlot for slots 1 to kSlotCount in that order, because each call takes up the file
 * where the one before stopped. Saving goes through WriteBulletinTable, whose result is compared
 * byte for byte, and whose failure arrives as a ProgramEnd exception.
 */
#include "board/bulletin_table.h"

#include <gtest/gtest.h>

#include "support/headless.h"
#include "support/printable.h"

namespace kesmor {
namespace {

// Thirty dots are the text of a free slot; a slot of blanks is in use.
const std::string kDots(30, '.');
const std::string kSpaces(30, ' ');

// resize both pads and cuts, so the result has 30 bytes whatever the length of the text.
std::string Padded(std::string text) {
  text.resize(30, ' ');
  return text;
}

struct LoadCase {
  const char* name;
  std::string file;
  // Expected slots 1 to n; the rest hold `rest`.
  std::vector<std::string> first;
  std::string rest;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// case type.
void PrintTo(const LoadCase& c, std::ostream* out) {
  *out << "KESMOR.DAT \"" << testing::Printable(c.file) << "\"";
}

class LoadTest : public ::testing::TestWithParam<LoadCase> {};

TEST_P(LoadTest, FillsEverySlot) {
  const LoadCase& c = GetParam();
  testing::HeadlessMachine machine;
  machine.WriteFile("KESMOR.DAT", c.file);
  DosTextFile file;
  ASSERT_EQ(file.OpenRead(machine.program().session.board, "KESMOR.DAT"), 0);
  BulletinTable table;
  for (int n = 1; n <= kSlotCount; ++n) LoadSlot(file, n, table);
  for (int n = 1; n <= kSlotCount; ++n) {
    // Slots count from 1 and the vector from 0. In five_lines slot 5 is compared with first[4],
    // and slot 6 is past the list and compared with rest.
    std::string expected = n <= static_cast<int>(c.first.size()) ? c.first[n - 1] : c.rest;
    EXPECT_EQ(table.slot(n), expected) << "slot " << n;
  }
}

std::string Lines(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const auto& line : lines) bytes += line + "\r\n";
  return bytes;
}

// The dot cases mark the border of a free slot: 31 dots are cut to 30 and equal kDots, while 29
// dots are padded with a space and do not. Slots for which the file has no line left read as
// blanks, not as free.
INSTANTIATE_TEST_SUITE_P(
    Cases, LoadTest,
    ::testing::Values(
        LoadCase{"twenty_free", Lines(std::vector<std::string>(20, kDots)), {}, kDots},
        LoadCase{"five_lines",
                 Lines({"a", "b", "c", "d", "e"}),
                 {Padded("a"), Padded("b"), Padded("c"), Padded("d"), Padded("e")},
                 kSpaces},
        LoadCase{"empty_file", "", {}, kSpaces},
        LoadCase{"short_line_padded",
                 Lines({"Eleven char"}),
                 {"Eleven char" + std::string(19, ' ')},
                 kSpaces},
        // A long line gives its first 30 bytes; the next line still goes to the next slot.
        LoadCase{"long_line_cut",
                 Lines({std::string(45, 'L'), "next"}),
                 {std::string(30, 'L'), Padded("next")},
                 kSpaces},
        LoadCase{"29_dots_is_taken",
                 Lines({std::string(29, '.')}),
                 {std::string(29, '.') + " "},
                 kSpaces},
        LoadCase{"31_dots_is_free", Lines({std::string(31, '.')}), {kDots}, kSpaces},
        LoadCase{"eof_byte_on_line_8",
                 Lines({"1", "2", "3", "4", "5", "6", "7"}) + "\x1a" + "8\r\n9\r\n",
                 {Padded("1"), Padded("2"), Padded("3"), Padded("4"), Padded("5"), Padded("6"),
                  Padded("7")},
                 kSpaces},
        // LF alone does not end a line: slot 1 takes the first 30 bytes, LFs included.
        LoadCase{"lf_only_is_one_line",
                 "first\nsecond\nthird line is long\nfourth\n",
                 {std::string("first\nsecond\nthird line is lon")},
                 kSpaces},
        // An LF right after CR belongs to the line end; a second LF is data.
        LoadCase{"cr_lf_lf", "one\r\n\ntwo\r\n", {Padded("one"), Padded("\ntwo")}, kSpaces},
        LoadCase{"cr_alone_ends_line", "one\rtwo\r", {Padded("one"), Padded("two")}, kSpaces}),
    testing::CaseName());

TEST(SaveTest, WritesTwentyLinesOf30BytesAndCrLf) {
  testing::HeadlessMachine machine;
  BulletinTable table;
  for (int n = 1; n <= kSlotCount; ++n) table.SetSlot(n, kDots);
  table.SetSlot(3, "Weekly news");
  // Ten bytes too many, to see that the saved line still has 30.
  table.SetSlot(20, std::string(40, 'Z'));
  DosTextFile file;
  WriteBulletinTable(machine.program().session.board, table, file);
  ASSERT_EQ(file.Close(), 0);

  std::string expected;
  for (int n = 1; n <= 20; ++n) {
    if (n == 3) {
      expected += "Weekly news                   \r\n";
    } else if (n == 20) {
      expected += "ZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZ\r\n";
    } else {
      expected += "..............................\r\n";
    }
  }
  std::string bytes = machine.ReadFile("KESMOR.DAT");
  // Twenty lines of 30 bytes and CR LF make 20 * 32 = 640.
  EXPECT_EQ(bytes.size(), 640u);
  EXPECT_EQ(bytes, expected);
}

TEST(SaveTest, LoadThenSaveOfTwentyFreeSlotsIsByteForByteTheSame) {
  testing::HeadlessMachine machine;
  std::string original = Lines(std::vector<std::string>(20, kDots));
  machine.WriteFile("KESMOR.DAT", original);
  DosTextFile file;
  ASSERT_EQ(file.OpenRead(machine.program().session.board, "KESMOR.DAT"), 0);
  BulletinTable table;
  for (int n = 1; n <= kSlotCount; ++n) LoadSlot(file, n, table);
  // The object that read the file is handed on for the write with no Close between, so writing
  // must cope with a file object already in use.
  WriteBulletinTable(machine.program().session.board, table, file);
  EXPECT_EQ(machine.ReadFile("KESMOR.DAT"), original);
}

TEST(SaveTest, ReadOnlyDataFileEndsWithError5AndStaysUntouched) {
  testing::HeadlessMachine machine;
  machine.WriteFile("KESMOR.DAT", "old\r\n");
  std::filesystem::permissions(machine.board_path() / "KESMOR.DAT",
                               std::filesystem::perms::owner_read);
  DosTextFile file;
  try {
    WriteBulletinTable(machine.program().session.board, BulletinTable(), file);
    // Reached just when no exception came; without it a write that succeeded would pass unnoticed.
    FAIL() << "a read-only KESMOR.DAT must end the program";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.status, 5);
    EXPECT_EQ(end.report, "Runtime error 005 at 0130:0200.\r\n");
  }
  // The old bytes must survive, so the failure has to come before the file is emptied.
  EXPECT_EQ(machine.ReadFile("KESMOR.DAT"), "old\r\n");
}

}  // namespace
}  // namespace kesmor
