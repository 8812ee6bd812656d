#include "screen/heap.h"

#include <gtest/gtest.h>

namespace kesmor {
namespace {

TEST(HeapTest, TakesFirstFitAndJoinsFreedNeighbours) {
  Heap heap;
  EXPECT_EQ(heap.total_free(), 12512u);
  EXPECT_EQ(heap.largest_free(), 12512u);

  auto a = heap.Allocate(1000);
  auto b = heap.Allocate(500);
  auto c = heap.Allocate(2000);
  ASSERT_TRUE(a && b && c);
  EXPECT_EQ(heap.total_free(), 12512u - 3500u);
  EXPECT_EQ(heap.blocks_taken(), 3u);

  heap.Free(*a);
  EXPECT_EQ(heap.total_free(), 12512u - 2500u);
  EXPECT_EQ(heap.largest_free(), 12512u - 3500u);
  // A block that fits the hole goes there, ahead of the larger space behind.
  auto d = heap.Allocate(600);
  ASSERT_TRUE(d);
  EXPECT_EQ(*d, *a);

  heap.Free(*b);  // joins the 400 bytes left over in the hole
  heap.Free(*d);  // and the hole becomes 1500 bytes again
  auto e = heap.Allocate(1500);
  ASSERT_TRUE(e);
  EXPECT_EQ(*e, *a);
  heap.Free(*e);
  heap.Free(*c);  // everything joins up again
  EXPECT_EQ(heap.largest_free(), 12512u);
  EXPECT_EQ(heap.blocks_taken(), 0u);
}

TEST(HeapTest, RefusesWhatDoesNotFitAndIgnoresUnknownBlocks) {
  Heap heap;
  auto big = heap.Allocate(12000);
  ASSERT_TRUE(big);
  EXPECT_FALSE(heap.Allocate(513));
  EXPECT_EQ(heap.total_free(), 512u);
  EXPECT_TRUE(heap.Allocate(512));
  EXPECT_EQ(heap.total_free(), 0u);

  heap.Free(*big + 1);
  EXPECT_EQ(heap.total_free(), 0u);
  EXPECT_TRUE(heap.Block(*big + 1).empty());
  EXPECT_EQ(heap.Block(*big).size(), 12000u);
  heap.Free(*big);
  heap.Free(*big);  // twice: the second is ignored
  EXPECT_EQ(heap.total_free(), 12000u);
}

}  // namespace
}  // namespace kesmor
