// The heap's blocks: taken first fit from the free list, and joined again when given back.
#include "screen/heap.h"

#include <algorithm>

namespace kesmor {

// Starts with one free range over the whole memory. Allocate cuts blocks from the front of the
// first range large enough, and Free puts them back in address order and joins neighbours. The
// sizes kept in taken_ let Free and Block work from an address alone.
Heap::Heap() : memory_(kHeapBytes, 0), free_{{0, kHeapBytes}} {}

std::optional<uint16_t> Heap::Allocate(std::size_t size) {
  // This address is one past the last byte, so it never names a taken block: Free ignores it and
  // Block returns an empty span.
  if (size == 0) return static_cast<uint16_t>(kHeapBytes);
  for (auto range = free_.begin(); range != free_.end(); ++range) {
    if (range->size < size) continue;
    auto address = static_cast<uint16_t>(range->start);
    range->start += size;
    range->size -= size;
    if (range->size == 0) free_.erase(range);
    taken_[address] = size;
    return address;
  }
  return std::nullopt;
}

void Heap::Free(uint16_t address) {
  auto block = taken_.find(address);
  if (block == taken_.end()) return;
  Range freed{address, block->second};
  taken_.erase(block);
  auto next = std::find_if(free_.begin(), free_.end(),
                           [&](const Range& range) { return range.start > freed.start; });
  next = free_.insert(next, freed);
  auto after = next + 1;
  // The later neighbour is joined first, so the earlier one can then absorb the sum: freeing 50
  // bytes at 100 between ranges 0 to 99 and 150 to 179 leaves one range of 180.
  if (after != free_.end() && next->start + next->size == after->start) {
    next->size += after->size;
    free_.erase(after);
  }
  if (next != free_.begin()) {
    auto before = next - 1;
    if (before->start + before->size == next->start) {
      before->size += next->size;
      free_.erase(next);
    }
  }
}

std::span<uint8_t> Heap::Block(uint16_t address) {
  auto block = taken_.find(address);
  if (block == taken_.end()) return {};
  return std::span<uint8_t>(memory_).subspan(address, block->second);
}

std::size_t Heap::total_free() const {
  std::size_t total = 0;
  for (const Range& range : free_) total += range.size;
  return total;
}

std::size_t Heap::largest_free() const {
  std::size_t largest = 0;
  for (const Range& range : free_) largest = std::max(largest, range.size);
  return largest;
}

}  // namespace kesmor
