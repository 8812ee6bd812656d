#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "operations/operations.h"
#include "support/reorder_bench.h"

namespace kesmor::testing {
namespace {

using Lines = std::vector<std::string>;

// An operation the table runs, and how it treats the cursor: Swap and Move show it for their
// questions and hide it again before any file work; Pack asks nothing and leaves it as it finds it.
struct Reorder {
  void (*run)(Program&);
  bool asks;
};
constexpr Reorder kSwap{SwapBulletins, true};
constexpr Reorder kMove{MoveBulletin, true};
constexpr Reorder kPack{PackBulletins, false};

// A cursor shape that shows, for the operation that must leave it alone.
constexpr uint16_t kShownShape = 0x0607;

struct ReorderCase {
  std::string name;
  bool ansi_files;
  Reorder operation;
  Lines keys;              // the lines typed, each ended by Enter
  std::string board;       // PutPattern's pattern
  std::vector<int> plain;  // bulletin in each slot afterwards
  std::vector<int> ansi;   // bulletin whose .CLR file each slot has afterwards
};

// A failing case shows by its name.
void PrintTo(const ReorderCase& c, std::ostream* out) { *out << c.name; }

class ReorderCaseTest : public ::testing::TestWithParam<ReorderCase> {};

TEST_P(ReorderCaseTest, LeavesThisBoard) {
  const ReorderCase& c = GetParam();
  ReorderBench bench(c.ansi_files);
  bench.PutPattern(c.board);
  for (const std::string& key : c.keys) bench.keyboard().Line(key);
  if (!c.operation.asks) bench.screen().set_cursor_shape(kShownShape);

  c.operation.run(bench.program());

  ExpectBoard(bench, c.plain, c.ansi);
  EXPECT_EQ(bench.keyboard().remaining(), 0u);
  EXPECT_TRUE(bench.program().session.data_changed);
  if (c.operation.asks) {
    EXPECT_TRUE(bench.cursor_hidden_at_every_step());
    EXPECT_FALSE(bench.screen().cursor_visible());
  } else {
    EXPECT_TRUE(bench.keyboard().reads().empty());
    EXPECT_EQ(bench.screen().cursor_shape(), kShownShape);
  }
  EXPECT_EQ(bench.screen().RowText(18), std::string(80, ' '));
  // The whole slot list is redrawn.
  EXPECT_EQ(bench.screen().RowText(4).substr(0, 48),
            "    1) " + SlotDescription(c.plain, 1) + "       11) ");
  EXPECT_EQ(bench.screen().RowText(13).substr(0, 48),
            "   10) " + SlotDescription(c.plain, 10) + "       20) ");
  EXPECT_EQ(bench.screen().RowText(13).substr(44, 34), "20) " + SlotDescription(c.plain, 20));
}

// The cases with, at their end, the AnsiFiles-off twin (named <name>AnsiOff) of each case with
// AnsiFiles on that the table does not give itself: every .CLR file stays where the case's
// pattern put it.
std::vector<ReorderCase> WithAnsiOffTwins(std::vector<ReorderCase> cases) {
  const std::vector<ReorderCase> given = cases;
  for (const ReorderCase& c : given) {
    if (!c.ansi_files) continue;
    ReorderCase off = c;
    off.name += "AnsiOff";
    off.ansi_files = false;
    off.ansi = PatternBulletins(c.board);
    bool twin_given = false;
    for (const ReorderCase& other : given) twin_given = twin_given || other.name == off.name;
    if (!twin_given) cases.push_back(off);
  }
  return cases;
}

// A case with AnsiFiles on: each .CLR file ends where its .BBS file does, in `after`.
ReorderCase AnsiOn(std::string name, Reorder operation, Lines keys, std::string board,
                   const std::vector<int>& after) {
  return {std::move(name), true, operation, std::move(keys), std::move(board), after, after};
}

// Slots 1 to 8 hold bulletins 1 to 8, the rest are free.
constexpr char kSwapBoard[] = "xxxxxxxx";

std::vector<int> TwentyToOneAfter() {
  std::vector<int> after = Numbers(1, 19);
  after.insert(after.begin(), 20);
  return after;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReorderCaseTest,
    ::testing::ValuesIn(WithAnsiOffTwins({
        AnsiOn("SwapBothInUse", kSwap, {"3", "7"}, kSwapBoard, {1, 2, 7, 4, 5, 6, 3, 8}),
        ReorderCase{"SwapBothInUseAnsiOff",
                    false,
                    kSwap,
                    {"3", "7"},
                    kSwapBoard,
                    {1, 2, 7, 4, 5, 6, 3, 8},
                    {1, 2, 3, 4, 5, 6, 7, 8}},
        AnsiOn("SwapInUseWithFree", kSwap, {"3", "9"}, kSwapBoard, {1, 2, 0, 4, 5, 6, 7, 8, 3}),
        AnsiOn("SwapFreeWithInUseTurnsRound", kSwap, {"9", "3"}, kSwapBoard,
               {1, 2, 0, 4, 5, 6, 7, 8, 3}),
        AnsiOn("SwapBothFree", kSwap, {"10", "12"}, kSwapBoard, {1, 2, 3, 4, 5, 6, 7, 8}),
        AnsiOn("SwapSlotWithItself", kSwap, {"3", "3"}, kSwapBoard, {1, 2, 3, 4, 5, 6, 7, 8}),
        ReorderCase{"MoveTwoToFourAnsiOff",
                    false,
                    kMove,
                    {"2", "4"},
                    "xxxxx",
                    {1, 3, 4, 2, 5},
                    {1, 2, 3, 4, 5}},
        AnsiOn("MoveTwoToFour", kMove, {"2", "4"}, "xxxxx", {1, 3, 4, 2, 5}),
        AnsiOn("MoveFourToTwo", kMove, {"4", "2"}, "xxxxx", {1, 4, 2, 3, 5}),
        AnsiOn("MoveToAFreeSlot", kMove, {"2", "9"}, "xxxxx", {1, 0, 3, 4, 5, 0, 0, 0, 2}),
        ReorderCase{"MoveToAFreeSlotAnsiOff",
                    false,
                    kMove,
                    {"2", "9"},
                    "xxxxx",
                    {1, 0, 3, 4, 5, 0, 0, 0, 2},
                    {1, 2, 3, 4, 5}},
        AnsiOn("MoveTwentyToOneAllInUse", kMove, {"20", "1"}, "xxxxxxxxxxxxxxxxxxxx",
               TwentyToOneAfter()),
        AnsiOn("MoveToItsOwnNumber", kMove, {"3", "3"}, "xxxxx", {1, 2, 3, 4, 5}),
        AnsiOn("PackOneThreeFive", kPack, {}, "x.x.x", {1, 3, 5}),
        ReorderCase{
            "PackOneThreeFiveAnsiOff", false, kPack, {}, "x.x.x", {1, 3, 5}, {1, 0, 3, 0, 5}},
        AnsiOn("PackAllInUse", kPack, {}, "xxxxxxxxxxxxxxxxxxxx", Numbers(1, 20)),
        AnsiOn("PackAllFree", kPack, {}, "", {}),
        AnsiOn("PackOnlyTwenty", kPack, {}, "...................x", {20}),
        AnsiOn("PackOnlySlotOneFree", kPack, {}, ".xxxxxxxxxxxxxxxxxxx", Numbers(2, 20)),
    })),
    CaseName());

}  // namespace
}  // namespace kesmor::testing
