// The program's heap for the window stack: blocks taken first fit and given back.
#ifndef KESMOR_SCREEN_HEAP_H_
#define KESMOR_SCREEN_HEAP_H_

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <vector>

namespace kesmor {

// The program's heap, which only the window stack uses: kHeapBytes bytes from which blocks are
// taken first fit and given back, free neighbours joining again. Blocks are named by their address
// (their offset in the heap) and hold their bytes.
class Heap {
 public:
  // The program keeps at most this much heap, leaving the rest of memory to the command processor.
  static constexpr std::size_t kHeapBytes = 12512;

  Heap();

  // Takes a block of `size` bytes; nullopt, with nothing taken, when no free block is that large.
  // A block of 0 bytes takes nothing and has no bytes.
  std::optional<uint16_t> Allocate(std::size_t size);
  // Gives a block back; an address that names no block taken is ignored.
  void Free(uint16_t address);
  // The bytes of a block taken; empty for any other address.
  std::span<uint8_t> Block(uint16_t address);

  std::size_t total_free() const;
  std::size_t largest_free() const;
  // Blocks taken and not yet given back.
  std::size_t blocks_taken() const { return taken_.size(); }

 private:
  struct Range {
    std::size_t start;
    std::size_t size;
  };

  std::vector<uint8_t> memory_;
  std::vector<Range> free_;  // in address order, never two adjacent
  std::map<uint16_t, std::size_t> taken_;
};

}  // namespace kesmor

#endif  // KESMOR_SCREEN_HEAP_H_
