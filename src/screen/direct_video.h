// Direct video: text and attributes written straight into the screen memory's write buffer.
#ifndef KESMOR_SCREEN_DIRECT_VIDEO_H_
#define KESMOR_SCREEN_DIRECT_VIDEO_H_

#include <cstdint>
#include <span>
#include <string_view>

namespace kesmor {

struct ScreenContext;

// In an attribute argument: store the characters only and leave the attributes on the screen.
inline constexpr uint16_t kKeepAttributes = 0x8000;
// The longest text a write takes; the rest is ignored.
inline constexpr std::size_t kMaxDirectText = 255;

// Direct writes into the screen memory's write buffer (VideoState: BufferSegment, WritePosition).
// Rows and columns are from 1; the low byte of an attribute argument is stored with each character
// unless kKeepAttributes is set. A text that runs past the last column goes on at the start of the
// next row. Every write and fill leaves WritePosition just behind its last cell. Nothing is
// clipped to the screen; cells beyond the video memory are dropped. Nothing fails.

// Writes the text from (row, column) onward; an empty text changes nothing.
void WriteAt(ScreenContext& screen, int row, int column, uint16_t attribute, std::string_view text);
// Writes the text centred between the two columns (both included), starting at column
// floor((left + right + 1 - length) / 2): with odd margins the extra column is on the right.
void WriteCentred(ScreenContext& screen, int row, int left, int right, uint16_t attribute,
                  std::string_view text);
// Writes the text from WritePosition onward.
void WriteContinue(ScreenContext& screen, uint16_t attribute, std::string_view text);

// Fills rows x columns cells from (row, column), row by row; 0 rows or 0 columns fill nothing.
void FillBox(ScreenContext& screen, int row, int column, int rows, int columns, uint16_t attribute,
             uint8_t character);
// FillBox from the cell at WritePosition.
void FillContinue(ScreenContext& screen, int rows, int columns, uint16_t attribute,
                  uint8_t character);

// Copies the rectangle's cells, row by row, into consecutive cells of the buffer (which holds at
// least rows x columns x 2 bytes), and back. WritePosition stays as it is.
void SaveBox(ScreenContext& screen, int row, int column, int rows, int columns,
             std::span<uint8_t> buffer);
void RestoreBox(ScreenContext& screen, int row, int column, int rows, int columns,
                std::span<const uint8_t> buffer);

// WritePosition := the offset of (row, column).
void SetWritePosition(ScreenContext& screen, int row, int column);

// Directs writes to a display page, or makes it the visible one; a page above MaxPage is ignored.
void SelectWritePage(ScreenContext& screen, int page);
void SetDisplayPage(ScreenContext& screen, int page);

// Puts the hardware cursor of the write page at (row, column).
void PlaceCursor(ScreenContext& screen, int row, int column);

// The cursor shape word the hardware holds now.
uint16_t ReadCursorShape(const ScreenContext& screen);
// Sets the text cursor's shape (kHiddenCursorShape hides it).
void SetCursorShape(ScreenContext& screen, uint16_t shape);

}  // namespace kesmor

#endif  // KESMOR_SCREEN_DIRECT_VIDEO_H_
