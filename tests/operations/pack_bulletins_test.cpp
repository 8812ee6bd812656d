#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "operations/operations.h"
#include "support/reorder_bench.h"

namespace kesmor::testing {
namespace {

using Lines = std::vector<std::string>;

// The four commands (two with AnsiFiles off) that take one bulletin from slot j down to slot i.
Lines MoveDown(int j, int i, bool ansi) {
  const std::string nj = std::to_string(j), ni = std::to_string(i);
  if (!ansi) {
    return {"/C COPY BULLET" + nj + ".BBS BULLET" + ni + ".BBS > NUL",
            "/C DEL BULLET" + nj + ".BBS > NUL"};
  }
  return {"/C COPY BULLET" + nj + ".BBS BULLET" + ni + ".BBS > NUL",
          "/C COPY BULLET" + nj + ".CLR BULLET" + ni + ".CLR > NUL",
          "/C DEL BULLET" + nj + ".BBS > NUL", "/C DEL BULLET" + nj + ".CLR > NUL"};
}

std::vector<int> Numbers(int from, int to) {
  std::vector<int> numbers;
  for (int n = from; n <= to; ++n) numbers.push_back(n);
  return numbers;
}

struct PackCase {
  std::string name;
  bool ansi_files;
  const char* board;
  Lines commands;
  std::vector<int> plain;  // bulletin in each slot afterwards
  std::vector<int> ansi;   // bulletin whose .CLR file each slot has afterwards
};

void PrintTo(const PackCase& c, std::ostream* out) {
  *out << "pack " << c.board << (c.ansi_files ? "" : ", ANSI files off");
}

class PackCaseTest : public ::testing::TestWithParam<PackCase> {};

TEST_P(PackCaseTest, SqueezesOutTheFreeSlotsWithTheseCommands) {
  const PackCase& c = GetParam();
  ReorderBench bench(c.ansi_files);
  bench.PutPattern(c.board);
  // Pack asks nothing and leaves the cursor as it finds it.
  bench.screen().set_cursor_shape(0x0607);

  PackBulletins(bench.program());

  EXPECT_EQ(bench.commands(), c.commands);
  ExpectBoard(bench, c.plain, c.ansi);
  EXPECT_TRUE(bench.keyboard().reads().empty());
  EXPECT_EQ(bench.screen().cursor_shape(), 0x0607);
  EXPECT_TRUE(bench.program().data_changed);
  EXPECT_EQ(bench.screen().RowText(18), std::string(80, ' '));
  EXPECT_EQ(bench.screen().RowText(4).substr(0, 48),
            "    1) " + bench.program().table.slot(1) + "       11) ");
  EXPECT_EQ(bench.screen().RowText(13).substr(44, 34), "20) " + bench.program().table.slot(20));
}

PackCase OnlyOneFree() {
  Lines commands;
  for (int j = 2; j <= 20; ++j) {
    Lines down = MoveDown(j, j - 1, true);
    commands.insert(commands.end(), down.begin(), down.end());
  }
  return {"OnlySlotOneFree", true,           ".xxxxxxxxxxxxxxxxxxx",
          commands,          Numbers(2, 20), Numbers(2, 20)};
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PackCaseTest,
    ::testing::ValuesIn(WithAnsiOffTwins<PackCase>(
        {PackCase{"OneThreeFive",
                  true,
                  "x.x.x",
                  {"/C COPY BULLET3.BBS BULLET2.BBS > NUL", "/C COPY BULLET3.CLR BULLET2.CLR > NUL",
                   "/C DEL BULLET3.BBS > NUL", "/C DEL BULLET3.CLR > NUL",
                   "/C COPY BULLET5.BBS BULLET3.BBS > NUL", "/C COPY BULLET5.CLR BULLET3.CLR > NUL",
                   "/C DEL BULLET5.BBS > NUL", "/C DEL BULLET5.CLR > NUL"},
                  {1, 3, 5},
                  {1, 3, 5}},
         PackCase{"OneThreeFiveAnsiOff",
                  false,
                  "x.x.x",
                  {"/C COPY BULLET3.BBS BULLET2.BBS > NUL", "/C DEL BULLET3.BBS > NUL",
                   "/C COPY BULLET5.BBS BULLET3.BBS > NUL", "/C DEL BULLET5.BBS > NUL"},
                  {1, 3, 5},
                  {1, 0, 3, 0, 5}},
         PackCase{"AllInUse", true, "xxxxxxxxxxxxxxxxxxxx", {}, Numbers(1, 20), Numbers(1, 20)},
         PackCase{"AllFree", true, "", {}, {}, {}},
         PackCase{
             "OnlyTwenty",
             true,
             "...................x",
             {"/C COPY BULLET20.BBS BULLET1.BBS > NUL", "/C COPY BULLET20.CLR BULLET1.CLR > NUL",
              "/C DEL BULLET20.BBS > NUL", "/C DEL BULLET20.CLR > NUL"},
             {20},
             {20}},
         OnlyOneFree()},
        [](const PackCase& c) { return std::string_view(c.board); })),
    [](const auto& case_info) { return std::string(case_info.param.name); });

// A free slot that still holds files (Add with an empty description installs them) gives them to
// the bulletin's old number when it takes the bulletin, so they end past the packed bulletins.
TEST(PackTest, FilesUnderAFreeSlotAreNotCopiedOver) {
  ReorderBench bench(true);
  bench.PutPattern("x.x.x");
  bench.PutFilesUnderFreeSlot(2, "Leftover");

  PackBulletins(bench.program());

  const BulletinTable& table = bench.program().table;
  EXPECT_EQ(table.slot(2), "Bulletin 3                    ");
  EXPECT_EQ(table.slot(3), "Bulletin 5                    ");
  for (int n = 4; n <= 20; ++n) EXPECT_TRUE(table.IsFree(n)) << n;
  EXPECT_EQ(bench.ReadFile("BULLET2.BBS"), PlainContent("Bulletin 3"));
  EXPECT_EQ(bench.ReadFile("BULLET3.CLR"), AnsiContent("Bulletin 5"));
  EXPECT_EQ(bench.ReadFile("BULLET5.BBS"), PlainContent("Leftover"));
  EXPECT_EQ(bench.ReadFile("BULLET5.CLR"), AnsiContent("Leftover"));
  EXPECT_FALSE(bench.FileExists("BULLET4.BBS"));
  EXPECT_FALSE(bench.FileExists("TEMP.BBS"));
}

TEST(PackTest, FailedCommandPutsEverythingBack) {
  ReorderBench bench(true);
  bench.PutPattern("x.x.x");
  std::filesystem::permissions(bench.board_path() / "BULLET5.BBS",
                               std::filesystem::perms::owner_read);

  PackBulletins(bench.program());

  EXPECT_EQ(bench.commands().back(), "/C DEL BULLET5.BBS > NUL");
  EXPECT_EQ(bench.outcomes().back(), CommandOutcome::kFailed);
  ExpectBoard(bench, {1, 0, 3, 0, 5}, {1, 0, 3, 0, 5});
  EXPECT_EQ(bench.screen().RowText(6).substr(0, 20), "    3) Bulletin 3   ");
  ASSERT_FALSE(bench.log().events().empty());
  EXPECT_EQ(bench.log().events().front().value, 100);
}

}  // namespace
}  // namespace kesmor::testing
