// The text screen: display pages of character and attribute cells, and each page's cursor.
#ifndef KESMOR_PLATFORM_SCREEN_MEMORY_H_
#define KESMOR_PLATFORM_SCREEN_MEMORY_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace kesmor {

// The cursor shape word as the video hardware takes it: high byte first scan line (bit 5 of the
// high byte hides the cursor), low byte last scan line.
inline constexpr uint16_t kHiddenCursorShape = 0x2000;
inline constexpr uint16_t kCursorInvisibleBit = 0x2000;

// The text screen: video memory of several display pages, each a row-major grid of two-byte cells
// (code page 437 character, then attribute), plus the hardware cursor of each page, the cursor
// shape and the visible page. It does no I/O: the terminal presents it.
class ScreenMemory {
 public:
  static constexpr int kPages = 8;
  static constexpr std::size_t kPageBytes = 4096;  // the page length the video BIOS reports

  explicit ScreenMemory(int rows = 25, int columns = 80);

  int rows() const { return rows_; }
  int columns() const { return columns_; }

  // All of video memory, page after page, kPageBytes each (writes address it by byte offset).
  std::span<uint8_t> bytes() { return memory_; }
  std::span<const uint8_t> bytes() const { return memory_; }

  // Cells, rows and columns from 1. Out-of-range cells read as a blank and are never written.
  uint8_t character(int row, int column, int page = 0) const;
  uint8_t attribute(int row, int column, int page = 0) const;
  void SetCell(int row, int column, uint8_t character, uint8_t attribute, int page = 0);
  // Fills the whole page with one character and attribute.
  void Fill(uint8_t character, uint8_t attribute, int page = 0);

  int visible_page() const { return visible_page_; }
  void set_visible_page(int page);

  // The hardware cursor of a page, from 1.
  int cursor_row(int page = 0) const { return cursor_[page].row; }
  int cursor_column(int page = 0) const { return cursor_[page].column; }
  void SetCursor(int row, int column, int page = 0);

  uint16_t cursor_shape() const { return cursor_shape_; }
  void set_cursor_shape(uint16_t shape) { cursor_shape_ = shape; }
  bool cursor_visible() const { return (cursor_shape_ & kCursorInvisibleBit) == 0; }

  // The text mode: 3 colour, 7 monochrome.
  uint8_t video_mode() const { return video_mode_; }
  void set_video_mode(uint8_t mode) { video_mode_ = mode; }

  // Dumps for tests and diagnostics: a row's characters as UTF-8 glyphs, and its attributes as
  // two hexadecimal digits per cell.
  std::string RowText(int row, int page = 0) const;
  std::string RowAttributes(int row, int page = 0) const;

 private:
  struct Cursor {
    int row = 1;
    int column = 1;
  };
  std::size_t Offset(int row, int column, int page) const;
  bool Contains(int row, int column, int page) const;

  int rows_;
  int columns_;
  std::vector<uint8_t> memory_;
  Cursor cursor_[kPages];
  int visible_page_ = 0;
  uint16_t cursor_shape_ = 0x0607;
  uint8_t video_mode_ = 3;
};

}  // namespace kesmor

#endif  // KESMOR_PLATFORM_SCREEN_MEMORY_H_
