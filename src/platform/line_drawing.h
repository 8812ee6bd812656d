// A terminal's line-drawing set, standing in for code page 437's box pieces without UTF-8.
#ifndef KESMOR_PLATFORM_LINE_DRAWING_H_
#define KESMOR_PLATFORM_LINE_DRAWING_H_

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace kesmor {

// A terminal's line-drawing set, as terminfo describes it (acsc: pairs of a VT100 line-drawing
// name and the byte that draws it once smacs has switched the set in). It stands in for the code
// page 437 box pieces, shades and a few symbols on a terminal without UTF-8: double and mixed
// lines are drawn as the single lines the set has.
class LineDrawing {
 public:
  // A set that draws nothing.
  LineDrawing() = default;
  // The set the terminal's acsc pairs give.
  explicit LineDrawing(std::string_view acsc);

  // The byte that draws the character in the line-drawing set; nothing when the set lacks it.
  std::optional<char> Find(uint8_t character) const;

 private:
  std::array<char, 256> bytes_{};  // 0 where the set has no stand-in
};

}  // namespace kesmor

#endif  // KESMOR_PLATFORM_LINE_DRAWING_H_
