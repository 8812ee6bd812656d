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

    EXPECT_TRUE(bench.outcomes().empty());
    ExpectBoard(bench, {1, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 3, 4, 5, 6, 7, 8});
    EXPECT_EQ(bench.keyboard().remaining(), 0u);
    EXPECT_TRUE(bench.program().session.data_changed);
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

  EXPECT_TRUE(bench.program().session.table.IsFree(3));
  EXPECT_EQ(bench.program().session.table.slot(9), "Bulletin 3                    ");
  EXPECT_EQ(bench.ReadFile("BULLET3.BBS"), PlainContent("Leftover"));
  EXPECT_EQ(bench.ReadFile("BULLET3.CLR"), AnsiContent("Leftover"));
  EXPECT_EQ(bench.ReadFile("BULLET9.BBS"), PlainContent("Bulletin 3"));
  EXPECT_EQ(bench.ReadFile("BULLET9.CLR"), AnsiContent("Bulletin 3"));
  EXPECT_FALSE(bench.FileExists("TEMP.BBS"));
}

// A command that cannot do its work (here the delete of a read-only bulletin file) puts every file
// and the table back, sounds the refusal tone, and the table is saved as it was.
TEST(SwapTest, FailedStepPutsEverythingBack) {
  ReorderBench bench(true);
  bench.PutPattern(kBoard);
  std::filesystem::permissions(bench.board_path() / "BULLET7.BBS",
                               std::filesystem::perms::owner_read);
  bench.keyboard().Line("3").Line("7");

  SwapBulletins(bench.program());

  EXPECT_EQ(bench.outcomes().back(), WorkOutcome::kFailed);
  ExpectBoard(bench, {1, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 3, 4, 5, 6, 7, 8});
  EXPECT_TRUE(bench.program().session.data_changed);
  ASSERT_FALSE(bench.log().events().empty());
  EXPECT_EQ(bench.log().events().front(), (SoundEvent{SoundEvent::Kind::kSound, 100, 0}));
  EXPECT_EQ(bench.screen().RowText(6).substr(0, 20), "    3) Bulletin 3   ");
}

}  // namespace
}  // namespace kesmor::testing
