// A window's bottom, right and interior laid out from its place, size and frame.
#include "screen/window_record.h"

namespace kesmor {

void LayOutWindow(WindowRecord& window) {
  const int frame = window.frame_style != 0 ? 1 : 0;
  window.bottom = static_cast<uint8_t>(window.top + window.height - 1);
  window.right = static_cast<uint8_t>(window.left + window.width - 1);
  window.inner_top = static_cast<uint8_t>(window.top + frame);
  window.inner_left = static_cast<uint8_t>(window.left + frame);
  // A framed window of 5 by 42 cells has an interior of 3 by 40.
  window.inner_height = static_cast<uint8_t>(window.height - 2 * frame);
  window.inner_width = static_cast<uint8_t>(window.width - 2 * frame);
  window.inner_bottom = static_cast<uint8_t>(window.bottom - frame);
  window.inner_right = static_cast<uint8_t>(window.right - frame);
}

}  // namespace kesmor
