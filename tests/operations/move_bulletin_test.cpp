#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "operations/operations.h"
#include "support/reorder_bench.h"

namespace kesmor::testing {
namespace {

using Lines = std::vector<std::string>;

TEST(MoveTest, AsksSourceThenTargetWithTheCursorShowing) {
  ReorderBench bench(true);
  bench.PutPattern("xxxxx");
  bench.keyboard().Line("2").Line("4");

  MoveBulletin(bench.program());

  const std::vector<KeyReadView>& reads = bench.keyboard().reads();
  ASSERT_EQ(reads.size(), 4u);
  EXPECT_EQ(reads[0].status_line, "Enter a bulletin number:");
  EXPECT_EQ(reads[0].cursor_column, 26);
  EXPECT_EQ(reads[0].cursor_row, 18);
  EXPECT_EQ(reads[2].status_line, "Move to number:");
  EXPECT_EQ(reads[2].cursor_column, 17);
  for (const KeyReadView& read : reads) EXPECT_TRUE(read.cursor_visible);
  EXPECT_EQ(bench.screen().RowText(18), std::string(80, ' '));
}

// A source outside 1 to 20 or a free source asks no target; a target outside 1 to 20 moves
// nothing. Either way the table is saved unchanged and the list is not redrawn.
TEST(MoveTest, RefusedNumbersChangeNothingButSaveTheTable) {
  struct Refusal {
    Lines answers;
    bool asks_target;
  };
  const std::vector<Refusal> refusals = {{{"0"}, false},    {{"21"}, false},    {{""}, false},
                                         {{"7"}, false},    {{"2", "0"}, true}, {{"2", "21"}, true},
                                         {{"2", ""}, true}, {{"2", "-1"}, true}};
  for (const Refusal& refusal : refusals) {
    SCOPED_TRACE(refusal.answers.front() + (refusal.asks_target ? " then a bad target" : ""));
    ReorderBench bench(true);
    bench.PutPattern("xxxxx");
    for (const std::string& answer : refusal.answers) bench.keyboard().Line(answer);

    MoveBulletin(bench.program());

    EXPECT_TRUE(bench.outcomes().empty());
    ExpectBoard(bench, {1, 2, 3, 4, 5}, {1, 2, 3, 4, 5});
    EXPECT_EQ(bench.keyboard().remaining(), 0u);
    bool target_asked = false;
    for (const KeyReadView& read : bench.keyboard().reads()) {
      target_asked = target_asked || read.status_line == "Move to number:";
    }
    EXPECT_EQ(target_asked, refusal.asks_target);
    EXPECT_TRUE(bench.program().session.data_changed);
    EXPECT_FALSE(bench.screen().cursor_visible());
    EXPECT_EQ(bench.screen().RowText(4), std::string(80, ' '));
  }
}

// Files a free target still holds (Add with an empty description installs them) go to the
// source's number, which takes the free slot's place, instead of being copied over.
TEST(MoveTest, FilesUnderAFreeTargetGoToTheSourceNumber) {
  ReorderBench bench(true);
  bench.PutPattern("xxxxx");
  bench.PutFilesUnderFreeSlot(9, "Leftover");
  bench.keyboard().Line("2").Line("9");

  MoveBulletin(bench.program());

  EXPECT_TRUE(bench.program().session.table.IsFree(2));
  EXPECT_EQ(bench.program().session.table.slot(9), "Bulletin 2                    ");
  EXPECT_EQ(bench.ReadFile("BULLET9.BBS"), PlainContent("Bulletin 2"));
  EXPECT_EQ(bench.ReadFile("BULLET2.BBS"), PlainContent("Leftover"));
  EXPECT_EQ(bench.ReadFile("BULLET2.CLR"), AnsiContent("Leftover"));
}

// A free slot with files inside the range that closes up shifts with its files, so the next
// bulletin's files are not copied over them.
TEST(MoveTest, FilesUnderAFreeSlotShiftWithIt) {
  ReorderBench bench(true);
  bench.PutPattern("xx.xx");
  bench.PutFilesUnderFreeSlot(3, "Leftover");
  bench.keyboard().Line("1").Line("5");

  MoveBulletin(bench.program());

  const BulletinTable& table = bench.program().session.table;
  EXPECT_EQ(table.slot(1), "Bulletin 2                    ");
  EXPECT_TRUE(table.IsFree(2));
  EXPECT_EQ(table.slot(3), "Bulletin 4                    ");
  EXPECT_EQ(table.slot(5), "Bulletin 1                    ");
  EXPECT_EQ(bench.ReadFile("BULLET2.BBS"), PlainContent("Leftover"));
  EXPECT_EQ(bench.ReadFile("BULLET2.CLR"), AnsiContent("Leftover"));
  EXPECT_EQ(bench.ReadFile("BULLET3.BBS"), PlainContent("Bulletin 4"));
  EXPECT_EQ(bench.ReadFile("BULLET5.CLR"), AnsiContent("Bulletin 1"));
}

TEST(MoveTest, FailedStepPutsEverythingBack) {
  ReorderBench bench(true);
  bench.PutPattern("xxxxx");
  std::filesystem::permissions(bench.board_path() / "BULLET4.CLR",
                               std::filesystem::perms::owner_read);
  bench.keyboard().Line("2").Line("4");

  MoveBulletin(bench.program());

  EXPECT_EQ(bench.outcomes().back(), WorkOutcome::kFailed);
  ExpectBoard(bench, {1, 2, 3, 4, 5}, {1, 2, 3, 4, 5});
  ASSERT_FALSE(bench.log().events().empty());
  EXPECT_EQ(bench.log().events().front().value, 100);
}

}  // namespace
}  // namespace kesmor::testing
