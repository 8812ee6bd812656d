// Direct writes and fills at a row and column, boxes saved and restored, the write position.
#include "screen/direct_video.h"

#include "screen/screen_context.h"

namespace kesmor {
namespace {

// Turns rows and columns counted from 1 into byte offsets from the write buffer's start, and moves
// two-byte cells there, character first, attribute second. Writes and fills go through PutCell,
// which adds the buffer's place in the screen memory, and leave write_position for the Continue
// forms to go on from. Selecting a write page moves the buffer, so the same offsets then reach
// another page. Row 2, column 3 on an 80-column screen is offset (80 + 2) * 2 = 164.
int CellOffset(const VideoState& video, int row, int column) {
  return ((row - 1) * video.screen_columns + (column - 1)) * 2;
}

// The write buffer's place in the screen memory. A multitasker's shadow buffer stands for page 0:
// what it holds is what the operator sees, so its start is the screen memory's start.
int BufferStart(const VideoState& video) {
  // Segments count 16-byte units: a buffer 256 segments above page_base starts 4096 bytes in. The
  // signed subtraction lets a buffer below the base come out negative, which PutCell then drops.
  return (static_cast<int>(video.buffer_segment) - static_cast<int>(video.page_base)) * 16;
}

void PutCell(ScreenContext& screen, int offset, uint8_t character, uint16_t attribute) {
  std::span<uint8_t> memory = screen.memory.bytes();
  int at = BufferStart(screen.video) + offset;
  // The sign is tested first because -1 cast to size_t, plus 1, wraps to 0 and would pass the size
  // test.
  if (at < 0 || static_cast<std::size_t>(at) + 1 >= memory.size()) return;
  memory[at] = character;
  if ((attribute & kKeepAttributes) == 0) memory[at + 1] = static_cast<uint8_t>(attribute);
}

void WriteFrom(ScreenContext& screen, int offset, uint16_t attribute, std::string_view text) {
  // An empty text returns before write_position is set, so even WriteAt with a new place leaves
  // the position where it was.
  text = text.substr(0, kMaxDirectText);
  if (text.empty()) return;
  for (char character : text) {
    PutCell(screen, offset, static_cast<uint8_t>(character), attribute);
    offset += 2;
  }
  screen.video.write_position = static_cast<uint16_t>(offset);
}

void FillFrom(ScreenContext& screen, int offset, int rows, int columns, uint16_t attribute,
              uint8_t character) {
  if (rows <= 0 || columns <= 0) return;
  // The inner loop has already moved past the box's own columns, so only the rest of the screen
  // row is added: a box 10 wide on 80 columns steps 140 bytes.
  const int row_step = (screen.video.screen_columns - columns) * 2;
  for (int r = 0; r < rows; ++r) {
    // Stepping before each row but the first leaves the final offset just behind the last cell,
    // not at the start of another row.
    if (r > 0) offset += row_step;
    for (int c = 0; c < columns; ++c) {
      PutCell(screen, offset, character, attribute);
      offset += 2;
    }
  }
  screen.video.write_position = static_cast<uint16_t>(offset);
}

}  // namespace

void WriteAt(ScreenContext& screen, int row, int column, uint16_t attribute,
             std::string_view text) {
  WriteFrom(screen, CellOffset(screen.video, row, column), attribute, text);
}

void WriteCentred(ScreenContext& screen, int row, int left, int right, uint16_t attribute,
                  std::string_view text) {
  // The cut comes before the length is measured, so that centring counts only characters that will
  // be written.
  text = text.substr(0, kMaxDirectText);
  int span = left + right + 1 - static_cast<int>(text.size());
  // Columns 1 to 80 with 5 characters give 77 / 2 = 38. Columns 1 to 3 with 10 characters give -5,
  // which becomes -3 where plain division would give -2.
  int column = span >= 0 ? span / 2 : -((1 - span) / 2);  // rounded down for negative spans too
  WriteAt(screen, row, column, attribute, text);
}

void WriteContinue(ScreenContext& screen, uint16_t attribute, std::string_view text) {
  WriteFrom(screen, screen.video.write_position, attribute, text);
}

void FillBox(ScreenContext& screen, int row, int column, int rows, int columns, uint16_t attribute,
             uint8_t character) {
  FillFrom(screen, CellOffset(screen.video, row, column), rows, columns, attribute, character);
}

void FillContinue(ScreenContext& screen, int rows, int columns, uint16_t attribute,
                  uint8_t character) {
  FillFrom(screen, screen.video.write_position, rows, columns, attribute, character);
}

void SaveBox(ScreenContext& screen, int row, int column, int rows, int columns,
             std::span<uint8_t> buffer) {
  std::span<const uint8_t> memory = screen.memory.bytes();
  const int start = BufferStart(screen.video);
  std::size_t next = 0;
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      int at = start + CellOffset(screen.video, row + r, column + c);
      bool on_screen = at >= 0 && static_cast<std::size_t>(at) + 1 < memory.size();
      if (next + 2 > buffer.size()) return;
      // A cell outside the memory is saved as a space in attribute 7, so it still takes its two
      // bytes and the cells after it keep their places for RestoreBox.
      buffer[next] = on_screen ? memory[at] : ' ';
      buffer[next + 1] = on_screen ? memory[at + 1] : 0x07;
      next += 2;
    }
  }
}

void RestoreBox(ScreenContext& screen, int row, int column, int rows, int columns,
                std::span<const uint8_t> buffer) {
  std::size_t next = 0;
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      if (next + 2 > buffer.size()) return;
      // The saved attribute is a single byte, so it can't carry kKeepAttributes and is stored
      // along with its character.
      PutCell(screen, CellOffset(screen.video, row + r, column + c), buffer[next],
              buffer[next + 1]);
      next += 2;
    }
  }
}

void SetWritePosition(ScreenContext& screen, int row, int column) {
  screen.video.write_position = static_cast<uint16_t>(CellOffset(screen.video, row, column));
}

void SelectWritePage(ScreenContext& screen, int page) {
  VideoState& video = screen.video;
  if (page < 0 || page > video.max_page) return;
  video.write_page = static_cast<uint8_t>(page);
  // Pages are counted from page_base, which QueryShadowBuffer may have moved. With 4096-byte
  // pages, page 2 lies 512 segments above it. write_position is not reset.
  video.buffer_segment = static_cast<uint16_t>(video.page_base + page * (video.page_length / 16));
}

void SetDisplayPage(ScreenContext& screen, int page) {
  if (page < 0 || page > screen.video.max_page) return;
  // Only the page shown changes; writes keep going to write_page until SelectWritePage is called.
  screen.memory.set_visible_page(page);
}

void PlaceCursor(ScreenContext& screen, int row, int column) {
  screen.memory.SetCursor(row, column, screen.video.write_page);
}

uint16_t ReadCursorShape(const ScreenContext& screen) { return screen.memory.cursor_shape(); }

void SetCursorShape(ScreenContext& screen, uint16_t shape) {
  screen.memory.set_cursor_shape(shape);
}

}  // namespace kesmor
