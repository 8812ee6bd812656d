// The text console: a viewport, a cursor, an attribute, text out, line input and keys in.
#ifndef KESMOR_PLATFORM_CONSOLE_H_
#define KESMOR_PLATFORM_CONSOLE_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/display.h"
#include "platform/keyboard.h"
#include "platform/screen_memory.h"
#include "platform/speaker.h"

namespace kesmor {

// The text console: a viewport on the screen, a cursor and a current text attribute, text output,
// line input with echo, key reads, tones and delays. Columns and rows are from 1 and relative to
// the viewport. It writes into page 0 of the screen memory and moves page 0's hardware cursor.
//
// Every byte written with Write shows as its code page 437 glyph, control bytes included: data
// never moves the cursor, rings the bell or scrolls. Only WriteLine ends a line. Writing past the
// viewport's right edge continues at the start of the next row; a line end or a wrap below the
// viewport's bottom row scrolls the viewport up one row.
//
// Every key read and every write first checks for a pending keyboard break, which ends the
// program (KeyboardBreak). Every key read and delay first presents the screen.
class Console {
 public:
  static constexpr int kMaxLineLength = 126;

  Console(ScreenMemory& screen, Display& display, Keyboard& keyboard, Speaker& speaker,
          Clock& clock);

  // The viewport, in absolute screen cells, both corners included. The cursor goes to its top left.
  void SetViewport(int left, int top, int right, int bottom);
  int viewport_left() const { return left_; }
  int viewport_top() const { return top_; }
  int viewport_right() const { return right_; }
  int viewport_bottom() const { return bottom_; }

  uint8_t text_attribute() const { return attribute_; }
  void set_text_attribute(uint8_t attribute) { attribute_ = attribute; }

  // The cursor, relative to the viewport.
  void GotoXY(int column, int row);
  int WhereX() const;
  int WhereY() const;

  void Write(std::string_view bytes);
  void WriteLine(std::string_view bytes = {});
  // Blanks the viewport in the current attribute and puts the cursor at its top left.
  void ClearScreen();

  // Reads a line with echo at the cursor: at most kMaxLineLength bytes, Backspace deletes the last
  // byte, Enter ends it; the cursor then stands at the start of the next row. The field stays on
  // its row: when the text reaches the viewport's right edge it scrolls sideways. Extended keys and
  // control keys other than these are ignored.
  std::string ReadLine();
  // One key code (0 to 255) without echo; an extended key gives 0, then its scan code.
  uint8_t ReadKey();

  void Sound(int hertz);
  void NoSound();
  void Delay(int milliseconds);

  // Shows the screen as it is now.
  void Present();

  ScreenMemory& screen() { return screen_; }

 private:
  void CheckBreak();
  void NewLine();
  void ScrollUp();
  void PutByte(uint8_t byte);

  ScreenMemory& screen_;
  Display& display_;
  Keyboard& keyboard_;
  Speaker& speaker_;
  Clock& clock_;
  int left_ = 1;
  int top_ = 1;
  int right_;
  int bottom_;
  uint8_t attribute_ = 0x07;
};

}  // namespace kesmor

#endif  // KESMOR_PLATFORM_CONSOLE_H_
