// The window stack: each window's record, what lies under it saved on the heap, the console.
#include "screen/window_stack.h"

#include <algorithm>

#include "screen/direct_video.h"
#include "screen/screen_context.h"
#include "screen/window_drawing.h"
#include "screen/window_error.h"

namespace kesmor {
namespace {

// Heap figures of the stack's bookkeeping, in the sizes its records have in memory: a window
// record of 52 bytes; the state saved for each display page (six records, the current one, the
// counters, options, default cursor shape and explode delay) of 378 bytes; a virtual window
// record of 10 bytes.
constexpr std::size_t kPageStateBytes = 378;
constexpr std::size_t kVirtualRecordBytes = 10;

// The only place that writes a record into the table. Edits to `current` stay out of the table
// until they pass through here, and LoadWindow drops those that did not.
void StoreWindow(WindowStack& stack, int slot) { stack.table[slot] = stack.current; }

WriteTarget TakeWriteTarget(const VideoState& video) {
  WriteTarget target;
  target.screen_rows = video.screen_rows;
  target.screen_columns = video.screen_columns;
  target.snow_check = video.snow_check;
  target.write_position = video.write_position;
  target.buffer_offset = video.buffer_offset;
  target.buffer_segment = video.buffer_segment;
  return target;
}

void PutWriteTarget(const WriteTarget& target, VideoState& video) {
  video.screen_rows = target.screen_rows;
  video.screen_columns = target.screen_columns;
  video.snow_check = target.snow_check;
  video.write_position = target.write_position;
  video.buffer_offset = target.buffer_offset;
  video.buffer_segment = target.buffer_segment;
}

// HeapCheck comes first so that a shortage ends the program through WindowError before the
// allocation is tried; 0 stands in for an address should Allocate still give none.
uint16_t TakeHeapBlock(ScreenContext& screen, std::size_t size) {
  HeapCheck(screen, size);
  return screen.windows.heap.Allocate(size).value_or(0);
}

}  // namespace

// Overwrites the working copy without saving it, so a caller that wants to keep the current
// window's state runs SaveCurrentState first. The console is not touched here: ActivateWindow
// brings it into line.
void LoadWindow(ScreenContext& screen, int slot) {
  WindowStack& stack = screen.windows;
  stack.current = stack.table[slot];
  stack.current_index = slot;
  PutWriteTarget(stack.current.target, screen.video);
}

void SaveCurrentState(ScreenContext& screen) {
  WindowStack& stack = screen.windows;
  WindowRecord& window = stack.current;
  // A transient window leaves current_index at the slot of the window it was opened from, so
  // storing its record would overwrite that window's.
  if (window.flags & kTransient) return;
  // The cursor on the page belongs to the window that last placed it. Any other window keeps the
  // position already in its record.
  if ((window.flags & kKindDisplayed) && stack.cursor_owner == stack.current_index) {
    const int page = screen.video.write_page;
    // The position is kept relative to the interior and counted from 1: with inner_top 5, a cursor
    // on screen row 7 is stored as 7 - 5 + 1 = 3. ActivateWindow reverses it, 5 + 3 - 1 = 7.
    window.cursor_row = static_cast<uint8_t>(screen.memory.cursor_row(page) - window.inner_top + 1);
    window.cursor_column =
        static_cast<uint8_t>(screen.memory.cursor_column(page) - window.inner_left + 1);
    window.cursor_shape = ReadCursorShape(screen);
  }
  window.target.write_position = screen.video.write_position;
  StoreWindow(stack, stack.current_index);
}

void ActivateWindow(ScreenContext& screen) {
  WindowStack& stack = screen.windows;
  const WindowRecord& window = stack.current;
  screen.console.set_text_attribute(static_cast<uint8_t>(window.text_attribute));
  // A window that is not displayed gives the console its text attribute and nothing more; the
  // viewport, cursor and cursor owner stay with the window that had them.
  if ((window.flags & kKindDisplayed) == 0) return;
  stack.cursor_owner = stack.current_index;
  // The console's viewport is set only while writing goes to page 0.
  if (screen.video.write_page == 0) {
    screen.console.SetViewport(window.inner_left, window.inner_top, window.inner_right,
                               window.inner_bottom);
  }
  screen.video.write_position = window.target.write_position;
  // The shape is changed only when the page being written is the one on view, so that work on a
  // hidden page does not alter the cursor the user sees.
  if (screen.memory.visible_page() == screen.video.write_page) {
    SetCursorShape(screen, window.cursor_shape);
  }
  PlaceCursor(screen, window.inner_top + window.cursor_row - 1,
              window.inner_left + window.cursor_column - 1);
}

void WindowsStartup(ScreenContext& screen) {
  SetCursorShape(screen, screen.video.initial_cursor_shape);
  // The comparison uses the shape read back after setting it, not the value that was asked for.
  if (ReadCursorShape(screen) > screen.video.normal_cursor_shape) {
    SetCursorShape(screen, screen.video.normal_cursor_shape);
  }
}

void InitWindows(ScreenContext& screen, uint16_t attribute, bool clear) {
  VideoState& video = screen.video;
  WindowStack& stack = screen.windows;
  CheckSnowFreeBios(screen);
  QueryShadowBuffer(screen);
  // The detection ran before the text mode was set; the stack works in the mode now on screen.
  video.screen_rows = static_cast<uint8_t>(screen.memory.rows());
  video.screen_columns = static_cast<uint8_t>(screen.memory.columns());

  stack.window_count = 0;
  stack.current_index = 0;
  stack.permanent_count = 0;
  stack.cursor_owner = 0;
  stack.window_options = 0;

  // Slot 0 is permanent, so it has no save buffer, but it is counted neither in window_count nor
  // in permanent_count. Both start at 0 and are equal, which lets OpenWindow accept a first
  // permanent window.
  WindowRecord whole;
  whole.top = 1;
  whole.left = 1;
  whole.height = video.screen_rows;
  whole.width = video.screen_columns;
  whole.frame_style = 0;
  whole.identifier = 0;
  whole.flags = kKindDisplayed | kPermanent;
  whole.text_attribute = whole.border_attribute = attribute;
  whole.cursor_shape = ReadCursorShape(screen);
  LayOutWindow(whole);
  // Taken after the screen size was set again above, since LoadWindow later copies these fields
  // back into the video state.
  whole.target = TakeWriteTarget(video);
  stack.current = whole;
  StoreWindow(stack, 0);
  stack.default_cursor_shape = whole.cursor_shape;

  // One page while a shadow buffer is active, otherwise at most two: a max_page of 3 gives
  // last_page 1 and a block of 378 * 2 = 756 bytes.
  const int last_page = video.shadow_buffer_active ? 0 : std::min<int>(video.max_page, 1);
  stack.page_save_area = TakeHeapBlock(screen, kPageStateBytes * (last_page + 1));
  // Counts down so that page 0 is selected last: it stays the write page, and its target is the
  // one left in slot 0, which each pass overwrites.
  for (int page = last_page; page >= 0; --page) {
    SelectWritePage(screen, page);
    if (clear) {
      ClearWindow(screen);
    } else {
      // ClearWindow homes the cursor and write position itself; when the screen is kept, the same
      // starting state is set by hand.
      stack.current.cursor_row = 1;
      stack.current.cursor_column = 1;
      video.write_position = 0;
    }
    stack.current.target = TakeWriteTarget(video);
    StoreWindow(stack, 0);
  }
  stack.virtual_records = TakeHeapBlock(screen, kVirtualRecordBytes * WindowStack::kVirtualRecords);
  stack.explode_delay = video.cpu_class >= 2 ? 18 : 12;
  ActivateWindow(screen);
}

void SetWindowOptions(ScreenContext& screen, uint16_t options) {
  if ((options & kShadowLeft) && (options & kShadowRight)) options &= ~kShadowLeft;
  options &= static_cast<uint16_t>(~(kHidden | kVirtual));
  screen.windows.window_options = options;
}

void OpenWindow(ScreenContext& screen, int row, int column, int rows, int columns,
                uint16_t text_attribute, uint16_t border_attribute, int frame_style,
                int identifier) {
  WindowStack& stack = screen.windows;
  VideoState& video = screen.video;
  // Slot 0 is taken by the whole screen, so 6 slots allow 5 open windows. The test also stops a
  // transient window, although it would take no slot.
  if (stack.window_count == WindowStack::kSlots - 1) WindowError(screen, kErrorTooManyWindows);
  // Has to come before any field changes: `window` refers to the working copy, which is turned
  // into the new window's record in place. The saved slot is what CloseWindow loads later.
  SaveCurrentState(screen);
  WindowRecord& window = stack.current;

  // The kind bits come from the window that is current now, the other flags from the options.
  uint16_t flags =
      static_cast<uint16_t>((window.flags & kKindBits) | (stack.window_options & ~kKindBits));
  // A window opened from one that is not displayed becomes transient even if the options did not
  // ask for it, and a transient window is never permanent.
  if ((window.flags & kKindDisplayed) == 0 || (flags & kTransient)) {
    flags = static_cast<uint16_t>((flags | kTransient) & ~(kPermanent | kHidden | kVirtual));
  }
  const bool transient = flags & kTransient;
  const bool permanent = flags & kPermanent;
  const bool shadow = flags & (kShadowLeft | kShadowRight);
  // Each cell takes two bytes, character and attribute. A shadow adds one row and two columns: 10
  // x 30 cells need 600 bytes without it and 11 * 32 * 2 = 704 with it.
  const int save_size = shadow ? (rows + 1) * (columns + 2) * 2 : rows * columns * 2;

  // An odd remainder goes below: 10 rows on a 25-row screen start at (25 - 10) / 2 + 1 = 8, with 7
  // rows free above and 8 below.
  if (row == 0) row = ((transient ? window.inner_height : video.screen_rows) - rows) / 2 + 1;
  if (column == 0) {
    column = ((transient ? window.inner_width : video.screen_columns) - columns) / 2 + 1;
  }
  if (!transient && !permanent) HeapCheck(screen, static_cast<std::size_t>(save_size));
  if (permanent) {
    // The two counts are equal only while every open window is permanent. With 2 permanent windows
    // among 3 open ones, another permanent one is refused.
    if (stack.permanent_count != stack.window_count) WindowError(screen, kErrorPermanentOrder);
    ++stack.permanent_count;
  }
  // Turns a position inside the current window into a screen position: row 3 with inner_top 5
  // becomes 7. It must run before LayOutWindow, which replaces the parent's interior with the new
  // window's.
  if (transient) {
    row += window.inner_top - 1;
    column += window.inner_left - 1;
  } else {
    ++stack.window_count;
  }

  // The saved box starts with the size for a shadow; a left shadow also moves its left edge, so
  // column 10 gives save_left 8. Without a shadow the box shrinks to the window itself.
  window.save_left = static_cast<uint8_t>(column);
  window.save_width = static_cast<uint8_t>(columns + 2);
  window.save_height = static_cast<uint8_t>(rows + 1);
  if (flags & kShadowLeft) window.save_left = static_cast<uint8_t>(column - 2);
  if (!shadow) {
    window.save_width = static_cast<uint8_t>(columns);
    window.save_height = static_cast<uint8_t>(rows);
  }
  window.save_size = static_cast<uint16_t>(save_size);
  window.text_attribute = text_attribute;
  window.border_attribute = border_attribute;
  window.frame_style = static_cast<uint8_t>(frame_style);
  window.cursor_shape = stack.default_cursor_shape;
  if (flags & kHideCursor) window.cursor_shape |= kCursorInvisibleBit;
  // A transient window keeps its parent's identifier and slot number, as it has no slot of its
  // own.
  if (!transient) {
    window.identifier = static_cast<uint8_t>(identifier);
    stack.current_index = stack.window_count;
  }
  window.top = static_cast<uint8_t>(row);
  window.left = static_cast<uint8_t>(column);
  window.height = static_cast<uint8_t>(rows);
  window.width = static_cast<uint8_t>(columns);
  window.flags = flags;
  LayOutWindow(window);

  // The write position is set before the target is taken, so that the record starts at the
  // interior's first cell.
  SetWritePosition(screen, window.inner_top, window.inner_left);
  window.target = TakeWriteTarget(video);
  window.cursor_row = 1;
  window.cursor_column = 1;

  // The screen must be saved before the frame is drawn over it. For transient and permanent
  // windows save_buffer still holds the value copied from the window below; CloseWindow neither
  // restores nor frees it for them.
  if (!transient && !permanent) {
    window.save_buffer = stack.heap.Allocate(window.save_size).value_or(0);
    SaveBox(screen, window.top, window.save_left, window.save_height, window.save_width,
            stack.heap.Block(window.save_buffer));
  }
  if ((flags & kExplode) && (flags & kKindDisplayed)) {
    ExplodeFrame(screen);
  } else {
    DrawFrame(screen, window.top, window.left, window.height, window.width,
              (flags & kNoClear) == 0);
  }
  DrawShadow(screen);
  // Stored only now, so that the slot includes the layout, the write target and the save buffer's
  // address.
  if (!transient) StoreWindow(stack, stack.window_count);
  ActivateWindow(screen);
}

void CloseWindow(ScreenContext& screen) {
  WindowStack& stack = screen.windows;
  if (stack.current.flags & kTransient) {
    // The window it was drawn in is current again; the transient image stays on the screen.
    if (stack.current.flags & kKindDisplayed) LoadWindow(screen, stack.window_count);
    ActivateWindow(screen);
    return;
  }
  // The whole screen in slot 0 cannot be closed.
  if (stack.window_count == 0) WindowError(screen, kErrorNoWindow);
  // The current window can lie below the top one after SelectWindow picked a permanent window; its
  // cursor is recorded before the top window is loaded for removal.
  if ((stack.current.flags & kKindDisplayed) == 0 || stack.current_index != stack.window_count) {
    // The window removed is always the top one.
    SaveCurrentState(screen);
    LoadWindow(screen, stack.window_count);
  }
  WindowRecord& window = stack.current;
  // Nothing was saved under a permanent window, so its image stays on the screen and only the
  // counts go down.
  if (window.flags & kPermanent) {
    --stack.permanent_count;
  } else {
    RestoreBox(screen, window.top, window.save_left, window.save_height, window.save_width,
               stack.heap.Block(window.save_buffer));
    stack.heap.Free(window.save_buffer);
  }
  // The count drops first so that LoadWindow takes the slot below: closing window 3 loads slot 2.
  // The removed record is not saved, and its slot counts as free from here on.
  --stack.window_count;
  LoadWindow(screen, stack.window_count);
  ActivateWindow(screen);
}

void SelectWindow(ScreenContext& screen, int identifier) {
  WindowStack& stack = screen.windows;
  SaveCurrentState(screen);
  int slot = -1;
  // Searches from the top down and includes slot 0, so identifier 0 reaches the whole screen
  // unless an open window has it too.
  for (int n = stack.window_count; n >= 0 && slot < 0; --n) {
    if (stack.table[n].identifier == identifier) slot = n;
  }
  if (slot < 0) return;
  const WindowRecord& found = stack.table[slot];
  if (found.flags & kNotSelectable) return;
  // A covered window without Permanent is left alone, because CloseWindow puts saved boxes back
  // strictly from the top down.
  if ((found.flags & kPermanent) == 0 && slot != stack.window_count) return;
  LoadWindow(screen, slot);
  ActivateWindow(screen);
}

// Changes the working copy and the video state, not the table; SaveCurrentState or the caller
// stores the result.
void ClearWindow(ScreenContext& screen) {
  WindowRecord& window = screen.windows.current;
  FillBox(screen, window.inner_top, window.inner_left, window.inner_height, window.inner_width,
          window.text_attribute, ' ');
  SetWritePosition(screen, window.inner_top, window.inner_left);
  window.cursor_row = 1;
  window.cursor_column = 1;
  PlaceCursor(screen, window.inner_top, window.inner_left);
}

// Row and column count from 1 at the interior's corner: row 2 with inner_top 5 is written on
// screen row 6. The window's recorded cursor is not moved.
void WriteInWindow(ScreenContext& screen, int row, int column, std::string_view text) {
  const WindowRecord& window = screen.windows.current;
  WriteAt(screen, window.inner_top + row - 1, window.inner_left + column - 1, window.text_attribute,
          text);
}

void WriteCentredInWindow(ScreenContext& screen, int row, std::string_view text) {
  const WindowRecord& window = screen.windows.current;
  WriteCentred(screen, window.inner_top + row - 1, window.inner_left, window.inner_right,
               window.text_attribute, text);
}

}  // namespace kesmor
