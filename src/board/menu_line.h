#ifndef KESMOR_BOARD_MENU_LINE_H_
#define KESMOR_BOARD_MENU_LINE_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace kesmor {

// No line of a menu file is longer than this.
inline constexpr std::size_t kMenuLineLength = 255;

// A menu file line: the pieces joined left to right, keeping only the first 255 bytes when they
// add up to more.
template <typename... Pieces>
std::string MenuLine(const Pieces&... pieces) {
  std::string line;
  (line.append(std::string_view(pieces)), ...);
  if (line.size() > kMenuLineLength) line.resize(kMenuLineLength);
  return line;
}

// A menu row number right-aligned in two columns: " 1" to " 9", then "10" and up.
std::string MenuRowNumber(int n);

}  // namespace kesmor

#endif  // KESMOR_BOARD_MENU_LINE_H_
