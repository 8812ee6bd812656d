// The console's writes, scrolling, line input with echo and key reads, each checking the break.
#include "platform/console.h"

#include <algorithm>

#include "base/program_end.h"

namespace kesmor {
namespace {

constexpr int kBackspace = 8;
constexpr int kEnter = 13;

}  // namespace

Console::Console(ScreenMemory& screen, Display& display, Keyboard& keyboard, Speaker& speaker,
                 Clock& clock)
    : screen_(screen),
      display_(display),
      keyboard_(keyboard),
      speaker_(speaker),
      clock_(clock),
      right_(screen.columns()),
      bottom_(screen.rows()) {}

// Left and top are clamped first because right and bottom are limited by them, which leaves at
// least one cell. On 80 columns, left 70 with right 60 gives right 70.
void Console::SetViewport(int left, int top, int right, int bottom) {
  left_ = std::clamp(left, 1, screen_.columns());
  top_ = std::clamp(top, 1, screen_.rows());
  right_ = std::clamp(right, left_, screen_.columns());
  bottom_ = std::clamp(bottom, top_, screen_.rows());
  screen_.SetCursor(top_, left_);
}

void Console::GotoXY(int column, int row) {
  int x = left_ + column - 1;
  int y = top_ + row - 1;
  // A position outside the viewport leaves the cursor where it was.
  if (column < 1 || row < 1 || x > right_ || y > bottom_) return;
  screen_.SetCursor(y, x);
}

int Console::WhereX() const { return screen_.cursor_column() - left_ + 1; }
int Console::WhereY() const { return screen_.cursor_row() - top_ + 1; }

void Console::CheckBreak() {
  if (keyboard_.BreakPending()) {
    keyboard_.DiscardTypeahead();
    KeyboardBreak();
  }
}

void Console::ScrollUp() {
  // Going from the top down, each row is copied upward before it is overwritten. A one-row
  // viewport skips this and is only blanked.
  for (int row = top_; row < bottom_; ++row) {
    for (int column = left_; column <= right_; ++column) {
      screen_.SetCell(row, column, screen_.character(row + 1, column),
                      screen_.attribute(row + 1, column));
    }
  }
  for (int column = left_; column <= right_; ++column)
    screen_.SetCell(bottom_, column, ' ', attribute_);
}

void Console::NewLine() {
  int row = screen_.cursor_row() + 1;
  if (row > bottom_) {
    ScrollUp();
    row = bottom_;
  }
  screen_.SetCursor(row, left_);
}

// The wrap comes as soon as the last cell is filled, so WriteLine with 80 bytes from column 1 of
// an 80-column viewport moves down two rows.
void Console::PutByte(uint8_t byte) {
  screen_.SetCell(screen_.cursor_row(), screen_.cursor_column(), byte, attribute_);
  int column = screen_.cursor_column() + 1;
  if (column > right_) {
    NewLine();
  } else {
    screen_.SetCursor(screen_.cursor_row(), column);
  }
}

// The break is checked once, before the first byte, so a write is not cut short halfway.
void Console::Write(std::string_view bytes) {
  CheckBreak();
  for (char byte : bytes) PutByte(static_cast<uint8_t>(byte));
}

void Console::WriteLine(std::string_view bytes) {
  Write(bytes);
  NewLine();
}

void Console::ClearScreen() {
  for (int row = top_; row <= bottom_; ++row) {
    for (int column = left_; column <= right_; ++column)
      screen_.SetCell(row, column, ' ', attribute_);
  }
  screen_.SetCursor(top_, left_);
}

std::string Console::ReadLine() {
  const int row = screen_.cursor_row();
  const int start = screen_.cursor_column();
  const int width = right_ - start + 1;  // cells the field may use on its row
  std::string line;
  auto redraw = [&] {
    // Show the end of the text when it is wider than the field, keeping one cell for the cursor.
    const int length = static_cast<int>(line.size());
    // With the field at column 28 of 80, width is 53. A text of 60 bytes is then shown from byte
    // 8, filling 52 cells and leaving the last for the cursor.
    const int shown_from = std::max(0, length - (width - 1));
    // The text's cells, and the one behind it that a Backspace may have just emptied.
    for (int i = 0; i < width && shown_from + i <= length; ++i) {
      int at = shown_from + i;
      uint8_t byte = at < length ? static_cast<uint8_t>(line[static_cast<std::size_t>(at)]) : ' ';
      screen_.SetCell(row, start + i, byte, attribute_);
    }
    screen_.SetCursor(row, std::min(right_, start + length - shown_from));
  };
  for (;;) {
    uint8_t key = ReadKey();
    // The second code must be taken here, or it would be read as typed text: Left's scan code 75
    // would enter a K.
    if (key == 0) {
      ReadKey();  // an extended key's scan code: not part of a line
      continue;
    }
    if (key == kEnter) break;
    if (key == kBackspace) {
      if (!line.empty()) {
        line.pop_back();
        redraw();
      }
      continue;
    }
    if (key < 32 || key == 127) continue;
    // A full line drops further characters, while Backspace and Enter, handled above, still work.
    if (static_cast<int>(line.size()) >= kMaxLineLength) continue;
    line.push_back(static_cast<char>(key));
    redraw();
  }
  screen_.SetCursor(row, std::min(right_, start + static_cast<int>(line.size())));
  // A break that is pending after Enter ends the program before the line reaches the caller.
  CheckBreak();
  NewLine();
  return line;
}

uint8_t Console::ReadKey() {
  CheckBreak();
  display_.Present(screen_);
  int key = keyboard_.ReadKey();
  // Covers a break that arrives during the wait, which CheckBreak came too early to see. The
  // comparison is made before the key is narrowed to a byte.
  if (key == kKeyBreak) {
    keyboard_.DiscardTypeahead();
    KeyboardBreak();
  }
  return static_cast<uint8_t>(key);
}

void Console::Sound(int hertz) { speaker_.Sound(hertz); }
void Console::NoSound() { speaker_.NoSound(); }

void Console::Delay(int milliseconds) {
  display_.Present(screen_);
  clock_.Delay(milliseconds);
}

void Console::Present() { display_.Present(screen_); }

}  // namespace kesmor
