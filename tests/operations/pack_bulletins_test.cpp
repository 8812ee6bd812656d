#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "operations/operations.h"
#include "support/reorder_bench.h"

namespace kesmor::testing {
namespace {

// A free slot that still holds files (Add with an empty description installs them) gives them to
// the bulletin's old number when it takes the bulletin, so they end past the packed bulletins.
TEST(PackTest, FilesUnderAFreeSlotAreNotCopiedOver) {
  ReorderBench bench(true);
  bench.PutPattern("x.x.x");
  bench.PutFilesUnderFreeSlot(2, "Leftover");

  PackBulletins(bench.program());

  const BulletinTable& table = bench.program().session.table;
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

TEST(PackTest, FailedStepPutsEverythingBack) {
  ReorderBench bench(true);
  bench.PutPattern("x.x.x");
  std::filesystem::permissions(bench.board_path() / "BULLET5.BBS",
                               std::filesystem::perms::owner_read);

  PackBulletins(bench.program());

  EXPECT_EQ(bench.outcomes().back(), WorkOutcome::kFailed);
  ExpectBoard(bench, {1, 0, 3, 0, 5}, {1, 0, 3, 0, 5});
  EXPECT_EQ(bench.screen().RowText(6).substr(0, 20), "    3) Bulletin 3   ");
  ASSERT_FALSE(bench.log().events().empty());
  EXPECT_EQ(bench.log().events().front().value, 100);
}

}  // namespace
}  // namespace kesmor::testing
