// One window of the stack: its options, where its writes go, its place and its interior.
#ifndef KESMOR_SCREEN_WINDOW_RECORD_H_
#define KESMOR_SCREEN_WINDOW_RECORD_H_

#include <cstdint>

namespace kesmor {

// Option bits (WindowOptions, and a window's Flags).
inline constexpr uint16_t kTransient = 0x0001;
inline constexpr uint16_t kPermanent = 0x0002;
inline constexpr uint16_t kShadowLeft = 0x0004;
inline constexpr uint16_t kShadowRight = 0x0008;
inline constexpr uint16_t kExplode = 0x0010;
inline constexpr uint16_t kHidden = 0x0020;
inline constexpr uint16_t kVirtual = 0x0040;
inline constexpr uint16_t kHideCursor = 0x0080;
inline constexpr uint16_t kNoClear = 0x0100;
inline constexpr uint16_t kNotSelectable = 0x0400;
// Kind bits: where the window lives.
inline constexpr uint16_t kKindDisplayed = 0x1000;
inline constexpr uint16_t kKindHidden = 0x2000;
inline constexpr uint16_t kKindVirtual = 0x4000;
inline constexpr uint16_t kKindBits = kKindDisplayed | kKindHidden | kKindVirtual;

// Where a window's direct writes go: its copy of the VideoState fields that address the screen.
struct WriteTarget {
  uint8_t screen_rows = 25;
  uint8_t screen_columns = 80;
  bool snow_check = false;
  uint16_t write_position = 0;
  uint16_t buffer_offset = 0;
  uint16_t buffer_segment = 0xB800;
};

// One window of the stack. Rows and columns are screen positions from 1; the cursor is relative
// to the interior. SaveBuffer is a heap address (meaningful while SaveSize is not 0).
struct WindowRecord {
  uint8_t top = 1, left = 1;
  uint8_t height = 25, width = 80;
  uint8_t bottom = 25, right = 80;
  uint8_t inner_top = 1, inner_left = 1;
  uint8_t inner_height = 25, inner_width = 80;
  uint8_t inner_bottom = 25, inner_right = 80;
  uint16_t text_attribute = 0x07;
  uint16_t border_attribute = 0x07;
  uint8_t frame_style = 0;
  uint8_t identifier = 0;
  uint8_t cursor_row = 1, cursor_column = 1;
  uint16_t flags = kKindDisplayed | kPermanent;
  uint16_t cursor_shape = 0x0607;
  uint8_t save_left = 1, save_width = 0, save_height = 0;
  uint16_t save_size = 0;
  uint16_t save_buffer = 0;
  WriteTarget target;
};

// Bottom, Right and the interior from Top, Left, Height, Width and FrameStyle (0: no frame, the
// interior is the whole window).
void LayOutWindow(WindowRecord& window);

}  // namespace kesmor

#endif  // KESMOR_SCREEN_WINDOW_RECORD_H_
