// A window's frame in its style, exploded a frame at a time, and the shadow beside it.
#include "screen/window_drawing.h"

#include <algorithm>
#include <string>

#include "screen/direct_video.h"
#include "screen/frame_styles.h"
#include "screen/screen_context.h"

namespace kesmor {
namespace {

// Draws the current window from its record through the direct video calls. DrawFrame paints one
// frame of any size, ExplodeFrame calls it with growing rectangles until the full window is
// reached, and DrawShadow fills the strips beside and below. Frame edges rely on the write
// position that each call leaves for the next.
constexpr uint8_t kShadowCharacter = ' ';
constexpr uint16_t kShadowAttribute = 0x00;

// The view points at the caller's byte, so that byte must outlive it; the glyphs used here lie in
// the constant style table.
std::string_view Glyph(const uint8_t& character) {
  return std::string_view(reinterpret_cast<const char*>(&character), 1);
}

}  // namespace

void DrawFrame(ScreenContext& screen, int row, int column, int rows, int columns, bool blank) {
  const WindowRecord& window = screen.windows.current;
  // A style past the table counts as no frame, which keeps the index in range and makes blanking
  // cover the whole rectangle.
  const bool framed = window.frame_style != 0 && window.frame_style < kFrameStyleCount;
  if (framed) {
    const FrameStyle& style = kFrameStyles[window.frame_style];
    const uint16_t border = window.border_attribute;
    WriteAt(screen, row, column, border, Glyph(style.top_left));
    // Goes on right behind the corner just written, and the right corner follows the same way, so
    // these three calls must stay in order. Ten columns are 1 + 8 + 1 cells.
    FillContinue(screen, 1, columns - 2, border, style.top);
    WriteContinue(screen, border, Glyph(style.top_right));
    FillBox(screen, row + 1, column, rows - 2, 1, border, style.left);
    FillBox(screen, row + 1, column + columns - 1, rows - 2, 1, border, style.right);
    WriteAt(screen, row + rows - 1, column, border, Glyph(style.bottom_left));
    FillContinue(screen, 1, columns - 2, border, style.bottom);
    WriteContinue(screen, border, Glyph(style.bottom_right));
  }
  if (!blank) return;
  if (framed) {
    FillBox(screen, row + 1, column + 1, rows - 2, columns - 2, window.text_attribute, ' ');
  } else {
    FillBox(screen, row, column, rows, columns, window.text_attribute, ' ');
  }
}

void ExplodeFrame(ScreenContext& screen) {
  const WindowRecord& window = screen.windows.current;
  const int top = window.top, left = window.left, height = window.height, width = window.width;
  // A height of 0 would divide by zero in the step below.
  if (height == 0 || width == 0) return;
  // Wide windows grow faster sideways: 80 by 25 gives 80 / 25 + 1 = 4, and 40 by 10 gives 5,
  // capped at 4.
  const int step = std::min(width / height + 1, 4);
  int r = top + height / 2 - 1;
  int c = left + width / 2 - 1;
  int h = 0;
  int w = 0;
  do {
    // For 80 by 25 at row 1, column 1, the start is 12, 40 and the first frame is 2 by 8 at 11,
    // 36. The limits hold a side that is finished while the other still grows, and the last frame
    // is exactly the window.
    r = std::max(top, r - 1);
    c = std::max(left, c - step);
    h = std::min(height, h + 2);
    w = std::min(width, w + 2 * step);
    if (!screen.video.snow_check) screen.console.Delay(screen.windows.explode_delay);
    DrawFrame(screen, r, c, h, w, true);
  } while (w != width || h != height);
}

void DrawShadow(ScreenContext& screen) {
  const WindowRecord& window = screen.windows.current;
  // The right side is tested first, so it wins when both bits are set.
  if (window.flags & kShadowRight) {
    FillBox(screen, window.top + 1, window.right + 1, window.height - 1, 2, kShadowAttribute,
            kShadowCharacter);
    // Shifted two columns, the row also fills the corner: a window over columns 10 to 29 gets 12
    // to 31 here and 30 to 31 beside it.
    FillBox(screen, window.bottom + 1, window.left + 2, 1, window.width, kShadowAttribute,
            kShadowCharacter);
  } else if (window.flags & kShadowLeft) {
    FillBox(screen, window.top + 1, window.left - 2, window.height - 1, 2, kShadowAttribute,
            kShadowCharacter);
    FillBox(screen, window.bottom + 1, window.left - 2, 1, window.width, kShadowAttribute,
            kShadowCharacter);
  }
}

}  // namespace kesmor
