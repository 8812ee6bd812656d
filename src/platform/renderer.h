// The renderer: the screen memory turned into the fewest bytes that show it on a terminal.
#ifndef KESMOR_PLATFORM_RENDERER_H_
#define KESMOR_PLATFORM_RENDERER_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/line_drawing.h"
#include "platform/screen_memory.h"
#include "platform/terminal_codes.h"

namespace kesmor {

// The size of the real terminal, in character cells.
struct TerminalSize {
  int rows = 25;
  int columns = 80;
};

// Turns the screen memory into the bytes that show it on a terminal. It remembers what the
// terminal shows and sends only the difference: the changed cells, a colour change only where the
// attribute changes, the cheapest cursor moves. It does no I/O.
//
// The screen sits at the top left of a larger terminal. A smaller terminal gets a notice instead,
// worded to fit down to 40 x 10; once it is large enough again, the whole screen is drawn anew.
//
// In code page 437 no byte a terminal acts on is sent: control bytes get an ASCII stand-in and
// the letters at 80h to 9Fh (C1 controls to an 8-bit terminal) the same letter without its accent.
// Outside UTF-8 and code page 437 the box pieces are drawn with the terminal's line-drawing set
// where it has one, and the set is always left again before the bytes end. A hidden cursor on a
// terminal that cannot hide it waits at column 1 of the screen's last row.
class Renderer {
 public:
  explicit Renderer(TerminalCodes codes) : codes_(std::move(codes)), line_drawing_(codes_.acsc) {}

  // The bytes that bring the terminal from what it showed to the visible page of `screen`, its
  // cursor and cursor shape. Empty when nothing changed.
  std::string Render(const ScreenMemory& screen, TerminalSize size);
  // Forgets what the terminal shows (after a resize, a resume, or lost output): the next Render
  // clears the terminal and draws everything.
  void Invalidate();

  const TerminalCodes& codes() const { return codes_; }
  // True while the last bytes showed the notice for a terminal too small for the screen.
  bool notice_shown() const { return notice_shown_.has_value(); }

 private:
  // How a cell looks on the terminal. Colours are terminal colour numbers, -1 the terminal's own.
  struct Style {
    int foreground = -1;
    int background = -1;
    bool bold = false;
    bool blink = false;
    bool underline = false;
    bool reverse = false;
    bool operator==(const Style&) const = default;
  };
  struct Look {
    uint8_t character = ' ';
    Style style;
    bool operator==(const Look&) const = default;
  };

  Look LookOf(uint8_t character, uint8_t attribute, uint8_t video_mode) const;
  std::string Glyph(uint8_t character) const;
  // Writes the character's glyph, switching the line-drawing set in or out as it needs.
  void PutGlyph(uint8_t character, std::string& out);
  void LeaveLineDrawing(std::string& out);
  void ResetStyle(std::string& out);
  static bool IsBlankStyle(const Style& style);
  // True when a cell of this look can be written in the current style without a change.
  static bool Shows(const Look& look, const std::optional<Style>& current);
  void ChangeStyle(const Look& look, std::string& out);
  void MoveCursor(int row, int column, std::string& out);
  // True when the terminal's erase (el, clear) leaves cells of exactly this look.
  bool Erases(const Look& look) const;
  // The look a full clear should leave, chosen for `looks` (the whole screen, row-major).
  Look ClearLook(const std::vector<Look>& looks) const;
  // Clears the terminal to `blank` and remembers every cell as that.
  std::string RedrawAll(const ScreenMemory& screen, const Look& blank);
  // The cells from `column` (before `end`) that one rep writes cheaper than one by one; 0 if none.
  int RepeatRun(const std::vector<Look>& looks, int row, int column, int end) const;
  std::string Notice(TerminalSize size);

  TerminalCodes codes_;
  LineDrawing line_drawing_;
  bool valid_ = false;
  std::optional<TerminalSize> notice_shown_;
  uint8_t video_mode_ = 0;
  int columns_ = 0;
  std::vector<std::optional<Look>> shown_;  // row-major; nothing where unknown
  // The terminal's cursor, from 1; 0 when unknown (after a write in the last column).
  int row_ = 0;
  int column_ = 0;
  std::optional<Style> style_;
  std::optional<bool> cursor_visible_;
  std::optional<bool> line_drawing_on_ = false;  // nothing when unknown
};

}  // namespace kesmor

#endif  // KESMOR_PLATFORM_RENDERER_H_
