// The screen memory's cells, pages and cursors, and a row read back as text.
#include "platform/screen_memory.h"

#include <cstdio>

#include "base/cp437.h"

namespace kesmor {

// Holds all display pages in one flat byte vector and turns a page, row and column into a place in
// it. Cell reads and writes pass Contains before Offset, so a position off the grid never touches
// memory. Fill and the row dumps go through those same accessors.
ScreenMemory::ScreenMemory(int rows, int columns)
    : rows_(rows), columns_(columns), memory_(kPages * kPageBytes, 0) {
  // The vector starts as zeros; this gives the cells the same blank, a space with 07h, that reads
  // off the grid return.
  for (int page = 0; page < kPages; ++page) Fill(' ', 0x07, page);
}

bool ScreenMemory::Contains(int row, int column, int page) const {
  // The size test rejects the whole grid when a page cannot hold it: 25 x 80 x 2 is 4000 and fits,
  // 43 x 80 x 2 is 6880 and would run into the next page.
  return page >= 0 && page < kPages && row >= 1 && row <= rows_ && column >= 1 &&
         column <= columns_ &&
         static_cast<std::size_t>(rows_) * static_cast<std::size_t>(columns_) * 2 <= kPageBytes;
}

// Checks nothing, so callers ask Contains first. With 80 columns, page 1, row 2, column 3 is 4096
// + 82 * 2 = 4260.
std::size_t ScreenMemory::Offset(int row, int column, int page) const {
  return static_cast<std::size_t>(page) * kPageBytes +
         static_cast<std::size_t>((row - 1) * columns_ + (column - 1)) * 2;
}

uint8_t ScreenMemory::character(int row, int column, int page) const {
  return Contains(row, column, page) ? memory_[Offset(row, column, page)] : ' ';
}

uint8_t ScreenMemory::attribute(int row, int column, int page) const {
  return Contains(row, column, page) ? memory_[Offset(row, column, page) + 1] : 0x07;
}

void ScreenMemory::SetCell(int row, int column, uint8_t character, uint8_t attribute, int page) {
  if (!Contains(row, column, page)) return;
  std::size_t at = Offset(row, column, page);
  memory_[at] = character;
  memory_[at + 1] = attribute;
}

void ScreenMemory::Fill(uint8_t character, uint8_t attribute, int page) {
  for (int row = 1; row <= rows_; ++row) {
    for (int column = 1; column <= columns_; ++column)
      SetCell(row, column, character, attribute, page);
  }
}

void ScreenMemory::set_visible_page(int page) {
  if (page >= 0 && page < kPages) visible_page_ = page;
}

void ScreenMemory::SetCursor(int row, int column, int page) {
  // Only the page is checked, as it indexes cursor_; row and column are stored as given.
  if (page < 0 || page >= kPages) return;
  cursor_[page].row = row;
  cursor_[page].column = column;
}

std::string ScreenMemory::RowText(int row, int page) const {
  std::string text;
  for (int column = 1; column <= columns_; ++column) {
    AppendUtf8(Cp437ToUnicode(character(row, column, page)), &text);
  }
  return text;
}

std::string ScreenMemory::RowAttributes(int row, int page) const {
  std::string text;
  // Two digits and the closing null.
  char hex[3];
  for (int column = 1; column <= columns_; ++column) {
    std::snprintf(hex, sizeof hex, "%02X", attribute(row, column, page));
    text += hex;
  }
  return text;
}

}  // namespace kesmor
