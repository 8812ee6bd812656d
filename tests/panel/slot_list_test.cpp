/*
 * Checks where slots are drawn at both ends of each column: 1 and 10 on rows 4 and 13 from column
 * 4, 11 and 20 likewise from column 45, each description four columns further right.
 */
#include "panel/slot_list.h"

#include <gtest/gtest.h>

namespace kesmor {
namespace {

TEST(SlotListTest, SlotLinePositions) {
  struct Case {
    int slot;
    ScreenPosition line;
    ScreenPosition description;
  };
  for (Case c : {Case{1, {4, 4}, {8, 4}}, Case{10, {4, 13}, {8, 13}}, Case{11, {45, 4}, {49, 4}},
                 Case{15, {45, 8}, {49, 8}}, Case{20, {45, 13}, {49, 13}}}) {
    EXPECT_EQ(SlotLinePosition(c.slot).column, c.line.column) << c.slot;
    EXPECT_EQ(SlotLinePosition(c.slot).row, c.line.row) << c.slot;
    EXPECT_EQ(DescriptionPosition(c.slot).column, c.description.column) << c.slot;
    EXPECT_EQ(DescriptionPosition(c.slot).row, c.description.row) << c.slot;
  }
}

}  // namespace
}  // namespace kesmor
