// The stack of framed windows over the screen: opening, selecting, clearing and closing them.
#ifndef KESMOR_SCREEN_WINDOW_STACK_H_
#define KESMOR_SCREEN_WINDOW_STACK_H_

#include <array>
#include <cstdint>
#include <string_view>

#include "screen/heap.h"
#include "screen/window_record.h"

namespace kesmor {

struct ScreenContext;

// The stack of framed windows over the screen. Slot 0 is the whole screen; slots 1 to
// window_count hold the open windows, bottom to top. `current` is the working copy of the current
// window's record; the console (viewport, text attribute, cursor) follows it. Hidden and virtual
// windows are not built: this program opens none, so every slot above window_count is free.
struct WindowStack {
  static constexpr int kSlots = 6;
  static constexpr int kVirtualRecords = 3;

  std::array<WindowRecord, kSlots> table;
  WindowRecord current;
  int window_count = 0;
  int current_index = 0;
  int permanent_count = 0;
  int cursor_owner = 0;
  uint16_t window_options = 0;
  uint16_t default_cursor_shape = 0x0607;
  int explode_delay = 12;  // milliseconds before each frame of an exploding window

  Heap heap;
  uint16_t page_save_area = 0;   // heap address
  uint16_t virtual_records = 0;  // heap address
};

// Start-up initialisation: puts the operator's cursor shape back, or the display's normal shape
// when the operator's is larger.
void WindowsStartup(ScreenContext& screen);

// Makes the whole screen the base window (slot 0) in the attribute, blanking display pages 1 and 0
// (where the adapter has them) when `clear` is set; the console then writes in that attribute
// over the full screen. Takes its bookkeeping from the heap; a shortage ends the program through
// WindowError(1).
void InitWindows(ScreenContext& screen, uint16_t attribute, bool clear);

// The options for the next OpenWindow calls (kept until changed). ShadowLeft is dropped when
// ShadowRight is given too; Hidden and Virtual, which this program does not build, are dropped.
void SetWindowOptions(ScreenContext& screen, uint16_t options);

// Opens a window of rows x columns cells, frame included, with its top-left cell at (row, column)
// and makes it current; row 0 or column 0 centres it on the screen (for a transient window, in the
// current window). What it covers is saved on the heap, unless it is Transient or Permanent.
// Errors end the program through WindowError: 2 when all slots are in use, 1 when the heap lacks
// room for the save buffer, 4 for a Permanent window above a non-permanent one.
void OpenWindow(ScreenContext& screen, int row, int column, int rows, int columns,
                uint16_t text_attribute, uint16_t border_attribute, int frame_style,
                int identifier);

// Removes the top window, putting back what it covered (a transient window's image stays), and
// makes the window below current again with the cursor position and shape it had when the removed
// window was opened. With no window open: WindowError(5).
void CloseWindow(ScreenContext& screen);

// Makes the window with that identifier current (the highest one when two share it). The top
// window and permanent windows become current without any redraw; an identifier no window has, a
// NotSelectable window and a covered window (not brought to the front here) change nothing.
void SelectWindow(ScreenContext& screen, int identifier);

// Blanks the current window's interior in its text attribute and puts its cursor at (1, 1).
void ClearWindow(ScreenContext& screen);

// Writes a text at (row, column) of the current window's interior, in its text attribute.
void WriteInWindow(ScreenContext& screen, int row, int column, std::string_view text);
// Writes a text centred on a row of the current window's interior, in its text attribute.
void WriteCentredInWindow(ScreenContext& screen, int row, std::string_view text);

// Steps the operations share.

// Copies a slot into the current window, makes it the current slot and points the direct writes
// at its write target.
void LoadWindow(ScreenContext& screen, int slot);
// Records the current window's cursor (when it placed the cursor last), its write position, and
// stores it in its slot; a transient window is not recorded.
void SaveCurrentState(ScreenContext& screen);
// Hands the current window to the console: text attribute, viewport (its interior), cursor shape
// and cursor position.
void ActivateWindow(ScreenContext& screen);

}  // namespace kesmor

#endif  // KESMOR_SCREEN_WINDOW_STACK_H_
