#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "operations/operations.h"
#include "support/reorder_bench.h"
#include "support/reorder_commands.h"

namespace kesmor::testing {
namespace {

using Lines = std::vector<std::string>;

// An operation the table runs, and how it treats the cursor: Swap and Move show it for their
// questions and hide it again before any command; Pack asks nothing and leaves it as it finds it.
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
  Lines keys;         // the lines typed, each ended by Enter
  std::string board;  // PutPattern's pattern
  Lines commands;
  std::vector<int> plain;  // bulletin in each slot afterwards
  std::vector<int> ansi;   // bulletin whose .CLR file each slot has afterwards
};

// A failing case shows by its name.
void PrintTo(const ReorderCase& c, std::ostream* out) { *out << c.name; }

class ReorderCaseTest : public ::testing::TestWithParam<ReorderCase> {};

TEST_P(ReorderCaseTest, RunsTheseCommandsAndLeavesThisBoard) {
  const ReorderCase& c = GetParam();
  ReorderBench bench(c.ansi_files);
  bench.PutPattern(c.board);
  for (const std::string& key : c.keys) bench.keyboard().Line(key);
  if (!c.operation.asks) bench.screen().set_cursor_shape(kShownShape);

  c.operation.run(bench.program());

  EXPECT_EQ(bench.commands(), c.commands);
  ExpectBoard(bench, c.plain, c.ansi);
  EXPECT_EQ(bench.keyboard().remaining(), 0u);
  EXPECT_TRUE(bench.program().data_changed);
  if (c.operation.asks) {
    EXPECT_TRUE(bench.cursor_hidden_at_every_command());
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
// AnsiFiles on that the table does not give itself: only the commands on .BBS files run, and
// every .CLR file stays where the case's pattern put it.
std::vector<ReorderCase> WithAnsiOffTwins(std::vector<ReorderCase> cases) {
  const std::vector<ReorderCase> given = cases;
  for (const ReorderCase& c : given) {
    if (!c.ansi_files) continue;
    ReorderCase off = c;
    off.name += "AnsiOff";
    off.ansi_files = false;
    off.commands = WithoutAnsiCommands(c.commands);
    off.ansi = PatternBulletins(c.board);
    bool twin_given = false;
    for (const ReorderCase& other : given) twin_given = twin_given || other.name == off.name;
    if (!twin_given) cases.push_back(off);
  }
  return cases;
}

// A case with AnsiFiles on: each .CLR file ends where its .BBS file does, in `after`.
ReorderCase AnsiOn(std::string name, Reorder operation, Lines keys, std::string board,
                   Lines commands, const std::vector<int>& after) {
  return {std::move(name),     true,  operation, std::move(keys), std::move(board),
          std::move(commands), after, after};
}

// Slots 1 to 8 hold bulletins 1 to 8, the rest are free.
constexpr char kSwapBoard[] = "xxxxxxxx";

ReorderCase TwentyToOne() {
  Lines commands = Park(20, true);
  for (int i = 20; i >= 2; --i) Append(commands, Shift(i - 1, i, true));
  Append(commands, Place(1, true));
  std::vector<int> after = Numbers(1, 19);
  after.insert(after.begin(), 20);
  return AnsiOn("MoveTwentyToOneAllInUse", kMove, {"20", "1"}, "xxxxxxxxxxxxxxxxxxxx", commands,
                after);
}

ReorderCase OnlyOneFree() {
  Lines commands;
  for (int j = 2; j <= 20; ++j) Append(commands, MoveDown(j, j - 1, true));
  return AnsiOn("PackOnlySlotOneFree", kPack, {}, ".xxxxxxxxxxxxxxxxxxx", commands, Numbers(2, 20));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReorderCaseTest,
    ::testing::ValuesIn(WithAnsiOffTwins({
        AnsiOn("SwapBothInUse", kSwap, {"3", "7"}, kSwapBoard,
               {"/C COPY BULLET3.BBS TEMP.BBS > NUL", "/C COPY BULLET3.CLR TEMP.CLR > NUL",
                "/C DEL BULLET3.BBS > NUL", "/C DEL BULLET3.CLR > NUL",
                "/C COPY BULLET7.BBS BULLET3.BBS > NUL", "/C COPY BULLET7.CLR BULLET3.CLR > NUL",
                "/C DEL BULLET7.BBS > NUL", "/C DEL BULLET7.CLR > NUL",
                "/C COPY TEMP.BBS BULLET7.BBS > NUL", "/C COPY TEMP.CLR BULLET7.CLR > NUL",
                "/C DEL TEMP.BBS > NUL", "/C DEL TEMP.CLR > NUL"},
               {1, 2, 7, 4, 5, 6, 3, 8}),
        ReorderCase{"SwapBothInUseAnsiOff",
                    false,
                    kSwap,
                    {"3", "7"},
                    kSwapBoard,
                    {"/C COPY BULLET3.BBS TEMP.BBS > NUL", "/C DEL BULLET3.BBS > NUL",
                     "/C COPY BULLET7.BBS BULLET3.BBS > NUL", "/C DEL BULLET7.BBS > NUL",
                     "/C COPY TEMP.BBS BULLET7.BBS > NUL", "/C DEL TEMP.BBS > NUL"},
                    {1, 2, 7, 4, 5, 6, 3, 8},
                    {1, 2, 3, 4, 5, 6, 7, 8}},
        AnsiOn("SwapInUseWithFree", kSwap, {"3", "9"}, kSwapBoard,
               {"/C COPY BULLET3.BBS TEMP.BBS > NUL", "/C COPY BULLET3.CLR TEMP.CLR > NUL",
                "/C DEL BULLET3.BBS > NUL", "/C DEL BULLET3.CLR > NUL",
                "/C COPY TEMP.BBS BULLET9.BBS > NUL", "/C COPY TEMP.CLR BULLET9.CLR > NUL",
                "/C DEL TEMP.BBS > NUL", "/C DEL TEMP.CLR > NUL"},
               {1, 2, 0, 4, 5, 6, 7, 8, 3}),
        AnsiOn("SwapFreeWithInUseTurnsRound", kSwap, {"9", "3"}, kSwapBoard,
               {"/C COPY BULLET3.BBS TEMP.BBS > NUL", "/C COPY BULLET3.CLR TEMP.CLR > NUL",
                "/C DEL BULLET3.BBS > NUL", "/C DEL BULLET3.CLR > NUL",
                "/C COPY TEMP.BBS BULLET9.BBS > NUL", "/C COPY TEMP.CLR BULLET9.CLR > NUL",
                "/C DEL TEMP.BBS > NUL", "/C DEL TEMP.CLR > NUL"},
               {1, 2, 0, 4, 5, 6, 7, 8, 3}),
        AnsiOn("SwapBothFree", kSwap, {"10", "12"}, kSwapBoard, {}, {1, 2, 3, 4, 5, 6, 7, 8}),
        AnsiOn("SwapSlotWithItself", kSwap, {"3", "3"}, kSwapBoard,
               {"/C COPY BULLET3.BBS TEMP.BBS > NUL", "/C COPY BULLET3.CLR TEMP.CLR > NUL",
                "/C DEL BULLET3.BBS > NUL", "/C DEL BULLET3.CLR > NUL",
                "/C COPY BULLET3.BBS BULLET3.BBS > NUL", "/C COPY BULLET3.CLR BULLET3.CLR > NUL",
                "/C DEL BULLET3.BBS > NUL", "/C DEL BULLET3.CLR > NUL",
                "/C COPY TEMP.BBS BULLET3.BBS > NUL", "/C COPY TEMP.CLR BULLET3.CLR > NUL",
                "/C DEL TEMP.BBS > NUL", "/C DEL TEMP.CLR > NUL"},
               {1, 2, 3, 4, 5, 6, 7, 8}),
        ReorderCase{"MoveTwoToFourAnsiOff",
                    false,
                    kMove,
                    {"2", "4"},
                    "xxxxx",
                    {"/C COPY BULLET2.BBS TEMP.BBS > NUL", "/C DEL BULLET2.BBS > NUL",
                     "/C COPY BULLET3.BBS BULLET2.BBS > NUL", "/C DEL BULLET3.BBS > NUL",
                     "/C COPY BULLET4.BBS BULLET3.BBS > NUL", "/C DEL BULLET4.BBS > NUL",
                     "/C COPY BULLET5.BBS BULLET4.BBS > NUL", "/C DEL BULLET5.BBS > NUL",
                     "/C COPY BULLET4.BBS BULLET5.BBS > NUL", "/C DEL BULLET4.BBS > NUL",
                     "/C COPY TEMP.BBS BULLET4.BBS > NUL", "/C DEL TEMP.BBS > NUL"},
                    {1, 3, 4, 2, 5},
                    {1, 2, 3, 4, 5}},
        AnsiOn("MoveTwoToFour", kMove, {"2", "4"}, "xxxxx",
               Concat({Park(2, true), Shift(3, 2, true), Shift(4, 3, true), Shift(5, 4, true),
                       Shift(4, 5, true), Place(4, true)}),
               {1, 3, 4, 2, 5}),
        AnsiOn("MoveFourToTwo", kMove, {"4", "2"}, "xxxxx",
               Concat({Park(4, true), Shift(5, 4, true), Shift(4, 5, true), Shift(3, 4, true),
                       Shift(2, 3, true), Place(2, true)}),
               {1, 4, 2, 3, 5}),
        AnsiOn("MoveToAFreeSlot", kMove, {"2", "9"}, "xxxxx",
               {"/C COPY BULLET2.BBS BULLET9.BBS > NUL", "/C COPY BULLET2.CLR BULLET9.CLR > NUL",
                "/C DEL BULLET2.BBS > NUL", "/C DEL BULLET2.CLR > NUL"},
               {1, 0, 3, 4, 5, 0, 0, 0, 2}),
        ReorderCase{"MoveToAFreeSlotAnsiOff",
                    false,
                    kMove,
                    {"2", "9"},
                    "xxxxx",
                    {"/C COPY BULLET2.BBS BULLET9.BBS > NUL", "/C DEL BULLET2.BBS > NUL"},
                    {1, 0, 3, 4, 5, 0, 0, 0, 2},
                    {1, 2, 3, 4, 5}},
        TwentyToOne(),
        AnsiOn("MoveToItsOwnNumber", kMove, {"3", "3"}, "xxxxx",
               Concat({Park(3, true), Shift(4, 3, true), Shift(5, 4, true), Shift(4, 5, true),
                       Shift(3, 4, true), Place(3, true)}),
               {1, 2, 3, 4, 5}),
        AnsiOn("PackOneThreeFive", kPack, {}, "x.x.x",
               {"/C COPY BULLET3.BBS BULLET2.BBS > NUL", "/C COPY BULLET3.CLR BULLET2.CLR > NUL",
                "/C DEL BULLET3.BBS > NUL", "/C DEL BULLET3.CLR > NUL",
                "/C COPY BULLET5.BBS BULLET3.BBS > NUL", "/C COPY BULLET5.CLR BULLET3.CLR > NUL",
                "/C DEL BULLET5.BBS > NUL", "/C DEL BULLET5.CLR > NUL"},
               {1, 3, 5}),
        ReorderCase{"PackOneThreeFiveAnsiOff",
                    false,
                    kPack,
                    {},
                    "x.x.x",
                    {"/C COPY BULLET3.BBS BULLET2.BBS > NUL", "/C DEL BULLET3.BBS > NUL",
                     "/C COPY BULLET5.BBS BULLET3.BBS > NUL", "/C DEL BULLET5.BBS > NUL"},
                    {1, 3, 5},
                    {1, 0, 3, 0, 5}},
        AnsiOn("PackAllInUse", kPack, {}, "xxxxxxxxxxxxxxxxxxxx", {}, Numbers(1, 20)),
        AnsiOn("PackAllFree", kPack, {}, "", {}, {}),
        AnsiOn("PackOnlyTwenty", kPack, {}, "...................x",
               {"/C COPY BULLET20.BBS BULLET1.BBS > NUL", "/C COPY BULLET20.CLR BULLET1.CLR > NUL",
                "/C DEL BULLET20.BBS > NUL", "/C DEL BULLET20.CLR > NUL"},
               {20}),
        OnlyOneFree(),
    })),
    CaseName());

}  // namespace
}  // namespace kesmor::testing
