/*
 * Turns captured terminal text into rows of coloured cells in one pass. A newline starts a row, an
 * escape sequence changes the pen that holds the current colours, and other text is decoded into a
 * cell that copies the pen.
 */
#include "support/pane_cells.h"

#include <algorithm>
#include <string>

namespace kesmor::testing {
namespace {

// Leaves i on the last byte used, so the caller's ++i reaches the next character. E2 94 80 gives
// 2, then 0x94, then 0x2500.
char32_t DecodeUtf8(std::string_view text, std::size_t& i) {
  const auto byte = static_cast<unsigned char>(text[i]);
  int extra = byte >= 0xF0 ? 3 : byte >= 0xE0 ? 2 : byte >= 0xC0 ? 1 : 0;
  char32_t value = extra == 0 ? byte : byte & (0x3F >> extra);
  for (; extra > 0 && i + 1 < text.size(); --extra)
    value = (value << 6) | (static_cast<unsigned char>(text[++i]) & 0x3F);
  return value;
}

}  // namespace

std::vector<std::vector<PaneCell>> CellsOf(std::string_view capture) {
  std::vector<std::vector<PaneCell>> rows(1);
  PaneCell pen;
  for (std::size_t i = 0; i < capture.size(); ++i) {
    if (capture[i] == '\n') {
      rows.emplace_back();
      continue;
    }
    if (capture.compare(i, 2, "\x1b[") == 0) {
      const std::size_t end = capture.find('m', i);
      std::string_view list = capture.substr(i + 2, end - i - 2);
      std::vector<int> parameters;
      // The <= makes an empty list yield one parameter, 0, so ESC[m resets the pen.
      for (std::size_t from = 0; from <= list.size();) {
        std::size_t to = std::min(list.find(';', from), list.size());
        std::string_view p = list.substr(from, to - from);
        parameters.push_back(p.empty() ? 0 : std::stoi(std::string(p)));
        from = to + 1;
      }
      for (std::size_t k = 0; k < parameters.size(); ++k) {
        const int p = parameters[k];
        if (p == 0) pen = PaneCell{};
        if (p >= 30 && p <= 37) pen.foreground = p - 30;
        if (p >= 90 && p <= 97) pen.foreground = p - 90 + 8;
        if (p == 39) pen.foreground = -1;
        if (p >= 40 && p <= 47) pen.background = p - 40;
        if (p >= 100 && p <= 107) pen.background = p - 100 + 8;
        if (p == 49) pen.background = -1;
        // Skipping both extra parameters matters: in 38;5;31 the 31 is a palette index and must
        // not be read as red.
        if ((p == 38 || p == 48) && k + 2 < parameters.size()) {
          (p == 38 ? pen.foreground : pen.background) = parameters[k + 2];
          k += 2;
        }
      }
      i = end;
      continue;
    }
    PaneCell cell = pen;
    cell.character = DecodeUtf8(capture, i);
    rows.back().push_back(cell);
  }
  return rows;
}

}  // namespace kesmor::testing
