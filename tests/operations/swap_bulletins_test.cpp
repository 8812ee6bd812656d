#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "operations/operations.h"
#include "support/reorder_bench.h"

namespace kesmor::testing {
namespace {

// Slots 1 to 8 hold bulletins 1 to 8, the rest are free.
constexpr char kBoard[] = "xxxxxxxx";

struct SwapCase {
  std::string name;
  bool ansi_files;
  const char* first;
  const char* second;
  std::vector<std::string> commands;
  std::vector<int> plain;  // bulletin in each slot afterwards
  std::vector<int> ansi;   // bulletin whose .CLR file each slot has afterwards
};

class SwapCaseTest : public ::testing::TestWithParam<SwapCase> {};

TEST_P(SwapCaseTest, ExchangesDescriptionsAndFilesWithTheseCommands) {
  const SwapCase& c = GetParam();
  ReorderBench bench(c.ansi_files);
  bench.PutPattern(kBoard);
  bench.keyboard().Line(c.first).Line(c.second);

  SwapBulletins(bench.program());

  EXPECT_EQ(bench.commands(), c.commands);
  ExpectBoard(bench, c.plain, c.ansi);
  EXPECT_EQ(bench.keyboard().remaining(), 0u);
  EXPECT_TRUE(bench.program().data_changed);
  EXPECT_TRUE(bench.cursor_hidden_at_every_command());
  EXPECT_FALSE(bench.screen().cursor_visible());
  // The whole slot list is redrawn.
  EXPECT_EQ(bench.screen().RowText(4).substr(0, 48),
            "    1) Bulletin 1                           11) ");
  EXPECT_EQ(bench.screen().RowText(13).substr(0, 48),
            "   10) ..............................       20) ");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SwapCaseTest,
    ::testing::ValuesIn(WithAnsiOffTwins<SwapCase>(
        {SwapCase{"BothInUse",
                  true,
                  "3",
                  "7",
                  {"/C COPY BULLET3.BBS TEMP.BBS > NUL", "/C COPY BULLET3.CLR TEMP.CLR > NUL",
                   "/C DEL BULLET3.BBS > NUL", "/C DEL BULLET3.CLR > NUL",
                   "/C COPY BULLET7.BBS BULLET3.BBS > NUL", "/C COPY BULLET7.CLR BULLET3.CLR > NUL",
                   "/C DEL BULLET7.BBS > NUL", "/C DEL BULLET7.CLR > NUL",
                   "/C COPY TEMP.BBS BULLET7.BBS > NUL", "/C COPY TEMP.CLR BULLET7.CLR > NUL",
                   "/C DEL TEMP.BBS > NUL", "/C DEL TEMP.CLR > NUL"},
                  {1, 2, 7, 4, 5, 6, 3, 8},
                  {1, 2, 7, 4, 5, 6, 3, 8}},
         SwapCase{"BothInUseAnsiOff",
                  false,
                  "3",
                  "7",
                  {"/C COPY BULLET3.BBS TEMP.BBS > NUL", "/C DEL BULLET3.BBS > NUL",
                   "/C COPY BULLET7.BBS BULLET3.BBS > NUL", "/C DEL BULLET7.BBS > NUL",
                   "/C COPY TEMP.BBS BULLET7.BBS > NUL", "/C DEL TEMP.BBS > NUL"},
                  {1, 2, 7, 4, 5, 6, 3, 8},
                  {1, 2, 3, 4, 5, 6, 7, 8}},
         SwapCase{"InUseWithFree",
                  true,
                  "3",
                  "9",
                  {"/C COPY BULLET3.BBS TEMP.BBS > NUL", "/C COPY BULLET3.CLR TEMP.CLR > NUL",
                   "/C DEL BULLET3.BBS > NUL", "/C DEL BULLET3.CLR > NUL",
                   "/C COPY TEMP.BBS BULLET9.BBS > NUL", "/C COPY TEMP.CLR BULLET9.CLR > NUL",
                   "/C DEL TEMP.BBS > NUL", "/C DEL TEMP.CLR > NUL"},
                  {1, 2, 0, 4, 5, 6, 7, 8, 3},
                  {1, 2, 0, 4, 5, 6, 7, 8, 3}},
         SwapCase{"FreeWithInUseTurnsRound",
                  true,
                  "9",
                  "3",
                  {"/C COPY BULLET3.BBS TEMP.BBS > NUL", "/C COPY BULLET3.CLR TEMP.CLR > NUL",
                   "/C DEL BULLET3.BBS > NUL", "/C DEL BULLET3.CLR > NUL",
                   "/C COPY TEMP.BBS BULLET9.BBS > NUL", "/C COPY TEMP.CLR BULLET9.CLR > NUL",
                   "/C DEL TEMP.BBS > NUL", "/C DEL TEMP.CLR > NUL"},
                  {1, 2, 0, 4, 5, 6, 7, 8, 3},
                  {1, 2, 0, 4, 5, 6, 7, 8, 3}},
         SwapCase{
             "BothFree", true, "10", "12", {}, {1, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 3, 4, 5, 6, 7, 8}},
         SwapCase{"SlotWithItself",
                  true,
                  "3",
                  "3",
                  {"/C COPY BULLET3.BBS TEMP.BBS > NUL", "/C COPY BULLET3.CLR TEMP.CLR > NUL",
                   "/C DEL BULLET3.BBS > NUL", "/C DEL BULLET3.CLR > NUL",
                   "/C COPY BULLET3.BBS BULLET3.BBS > NUL", "/C COPY BULLET3.CLR BULLET3.CLR > NUL",
                   "/C DEL BULLET3.BBS > NUL", "/C DEL BULLET3.CLR > NUL",
                   "/C COPY TEMP.BBS BULLET3.BBS > NUL", "/C COPY TEMP.CLR BULLET3.CLR > NUL",
                   "/C DEL TEMP.BBS > NUL", "/C DEL TEMP.CLR > NUL"},
                  {1, 2, 3, 4, 5, 6, 7, 8},
                  {1, 2, 3, 4, 5, 6, 7, 8}}},
        [](const SwapCase&) { return std::string_view(kBoard); })),
    [](const auto& case_info) { return std::string(case_info.param.name); });

TEST(SwapTest, AsksBothNumbersOnTheStatusLineWithTheCursorShowing) {
  ReorderBench bench(true);
  bench.PutPattern(kBoard);
  bench.keyboard().Line("3").Line("7");

  SwapBulletins(bench.program());

  const std::vector<KeyReadView>& reads = bench.keyboard().reads();
  ASSERT_EQ(reads.size(), 4u);
  EXPECT_EQ(reads[0].status_line, "Enter a bulletin number:");
  EXPECT_EQ(reads[0].cursor_column, 26);
  EXPECT_EQ(reads[0].cursor_row, 18);
  EXPECT_EQ(reads[2].status_line, "Swap with bulletin number:");
  EXPECT_EQ(reads[2].cursor_column, 28);
  for (const KeyReadView& read : reads) EXPECT_TRUE(read.cursor_visible);
  EXPECT_EQ(bench.screen().RowText(18), std::string(80, ' '));
}

// Any number outside 1 to 20 refuses the swap, but only after both were asked for.
TEST(SwapTest, RefusedNumberChangesNothingButSavesTheTable) {
  const std::vector<std::pair<const char*, const char*>> answers = {
      {"0", "3"}, {"3", "21"}, {"", "3"}, {"3", ""}, {"-3", "7"}};
  for (const auto& [first, second] : answers) {
    SCOPED_TRACE(std::string(first) + " then " + second);
    ReorderBench bench(true);
    bench.PutPattern(kBoard);
    bench.keyboard().Line(first).Line(second);

    SwapBulletins(bench.program());

    EXPECT_TRUE(bench.commands().empty());
    ExpectBoard(bench, {1, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 3, 4, 5, 6, 7, 8});
    EXPECT_EQ(bench.keyboard().remaining(), 0u);
    EXPECT_TRUE(bench.program().data_changed);
    EXPECT_FALSE(bench.screen().cursor_visible());
    EXPECT_EQ(bench.screen().RowText(4), std::string(80, ' '));  // not redrawn
  }
}

// A free slot can still hold files (Add with an empty description installs them): they change
// places with the bulletin instead of being copied over.
TEST(SwapTest, FilesUnderAFreeSlotChangePlacesToo) {
  ReorderBench bench(true);
  bench.PutPattern(kBoard);
  bench.PutFilesUnderFreeSlot(9, "Leftover");
  bench.keyboard().Line("3").Line("9");

  SwapBulletins(bench.program());

  EXPECT_EQ(bench.commands(),
            (std::vector<std::string>{
                "/C COPY BULLET3.BBS TEMP.BBS > NUL", "/C COPY BULLET3.CLR TEMP.CLR > NUL",
                "/C DEL BULLET3.BBS > NUL", "/C DEL BULLET3.CLR > NUL",
                "/C COPY BULLET9.BBS BULLET3.BBS > NUL", "/C COPY BULLET9.CLR BULLET3.CLR > NUL",
                "/C DEL BULLET9.BBS > NUL", "/C DEL BULLET9.CLR > NUL",
                "/C COPY TEMP.BBS BULLET9.BBS > NUL", "/C COPY TEMP.CLR BULLET9.CLR > NUL",
                "/C DEL TEMP.BBS > NUL", "/C DEL TEMP.CLR > NUL"}));
  EXPECT_TRUE(bench.program().table.IsFree(3));
  EXPECT_EQ(bench.program().table.slot(9), "Bulletin 3                    ");
  EXPECT_EQ(bench.ReadFile("BULLET3.BBS"), PlainContent("Leftover"));
  EXPECT_EQ(bench.ReadFile("BULLET3.CLR"), AnsiContent("Leftover"));
  EXPECT_EQ(bench.ReadFile("BULLET9.BBS"), PlainContent("Bulletin 3"));
  EXPECT_EQ(bench.ReadFile("BULLET9.CLR"), AnsiContent("Bulletin 3"));
  EXPECT_FALSE(bench.FileExists("TEMP.BBS"));
}

// A command that cannot do its work (here the delete of a read-only bulletin file) puts every file
// and the table back, sounds the refusal tone, and the table is saved as it was.
TEST(SwapTest, FailedCommandPutsEverythingBack) {
  ReorderBench bench(true);
  bench.PutPattern(kBoard);
  std::filesystem::permissions(bench.board_path() / "BULLET7.BBS",
                               std::filesystem::perms::owner_read);
  bench.keyboard().Line("3").Line("7");

  SwapBulletins(bench.program());

  ASSERT_EQ(bench.commands().size(), 7u);
  EXPECT_EQ(bench.commands().back(), "/C DEL BULLET7.BBS > NUL");
  EXPECT_EQ(bench.outcomes().back(), CommandOutcome::kFailed);
  ExpectBoard(bench, {1, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 3, 4, 5, 6, 7, 8});
  EXPECT_TRUE(bench.program().data_changed);
  ASSERT_FALSE(bench.log().events().empty());
  EXPECT_EQ(bench.log().events().front(), (SoundEvent{SoundEvent::Kind::kSound, 100, 0}));
  EXPECT_EQ(bench.screen().RowText(6).substr(0, 20), "    3) Bulletin 3   ");
}

}  // namespace
}  // namespace kesmor::testing
