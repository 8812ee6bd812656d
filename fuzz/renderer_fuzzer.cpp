// Renders arbitrary screens (any cell bytes and attributes, cursor, video mode) for terminals of
// every kind the renderer knows, and plays the output on a small model terminal. The output holds
// only the terminal's own codes and glyphs of its charset, never a control byte of the data (nor
// a C1 control, 80h to 9Fh, in code page 437); a frame drawn as changes over an earlier one looks
// exactly like the same frame drawn afresh; and presenting an unchanged screen sends nothing.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "base/cp437.h"
#include "platform/renderer.h"
#include "platform/screen_memory.h"
#include "platform/terminal_codes.h"

namespace {

using kesmor::Charset;
using kesmor::TerminalCodes;

struct Pen {
  int foreground = -1, background = -1;
  bool bold = false, blink = false, underline = false, reverse = false;
  bool operator==(const Pen&) const = default;
};

struct Cell {
  std::string glyph = " ";
  Pen pen;
  // What a viewer sees: a blank shows only its background, reverse and underline.
  bool Looks(const Cell& other) const {
    if (glyph != other.glyph) return false;
    if (glyph == " " && !pen.reverse && !pen.underline && !other.pen.reverse &&
        !other.pen.underline)
      return pen.background == other.pen.background;
    return pen == other.pen;
  }
};

// Where the control sequence starting at `at` (ESC [ parameters final) ends; aborts when the
// bytes there are no such sequence.
std::size_t SequenceEnd(std::string_view bytes, std::size_t at) {
  if (at + 1 >= bytes.size() || bytes[at] != 0x1b || bytes[at + 1] != '[') std::abort();
  std::size_t end = at + 2;
  while (end < bytes.size() && (bytes[end] < 0x40 || bytes[end] > 0x7e)) ++end;
  if (end >= bytes.size()) std::abort();
  return end + 1;
}

// The control sequences without a position the renderer may send for this terminal, one by one
// (clear is two), colours filled for every value it can use.
std::unordered_set<std::string> KnownCodes(const TerminalCodes& codes) {
  std::vector<std::string> strings = {codes.clear, codes.sgr0,  codes.bold,  codes.blink, codes.rev,
                                      codes.smul,  codes.civis, codes.cnorm, codes.el};
  for (int colour = 0; colour < 16; ++colour) {
    strings.push_back(codes.Foreground(colour));
    strings.push_back(codes.Background(colour));
  }
  std::unordered_set<std::string> known;
  for (const std::string& string : strings) {
    for (std::size_t at = 0; at < string.size();) {
      const std::size_t end = SequenceEnd(string, at);
      known.insert(string.substr(at, end - at));
      at = end;
    }
  }
  return known;
}

// The character a UTF-8 sequence of two to four bytes stands for.
char32_t Decode(std::string_view bytes) {
  char32_t character = static_cast<unsigned char>(bytes[0]) & (0x7f >> bytes.size());
  for (std::size_t i = 1; i < bytes.size(); ++i) {
    if ((static_cast<unsigned char>(bytes[i]) & 0xc0) != 0x80) std::abort();
    character = (character << 6) | (static_cast<unsigned char>(bytes[i]) & 0x3f);
  }
  return character;
}

// The move codes for every place on the largest terminal, filled once: the codes' own
// formatting is slow, and every variant here shares TerminalCodes::Ansi()'s cup and cuf.
const std::string& MoveCode(int row, int column) {
  static const std::vector<std::string> codes = [] {
    std::vector<std::string> all;
    for (int r = 1; r <= 30; ++r) {
      for (int c = 1; c <= 90; ++c) all.push_back(TerminalCodes::Ansi().MoveTo(r, c));
    }
    return all;
  }();
  return codes[static_cast<std::size_t>((row - 1) * 90 + column - 1)];
}

// A terminal with automatic margins off (as the session leaves it) that understands the codes of
// TerminalCodes::Ansi(). Aborts on anything else.
class ModelTerminal {
 public:
  ModelTerminal(const TerminalCodes& codes, int rows, int columns)
      : codes_(codes),
        known_(KnownCodes(codes)),
        rows_(rows),
        columns_(columns),
        cells_(static_cast<std::size_t>(rows * columns)) {
    for (int byte = 0; byte < 256; ++byte)
      glyphs_.push_back(kesmor::Cp437ToUnicode(static_cast<uint8_t>(byte)));
    std::sort(glyphs_.begin(), glyphs_.end());
  }

  void Play(std::string_view out) {
    std::size_t at = 0;
    while (at < out.size()) {
      const unsigned char byte = static_cast<unsigned char>(out[at]);
      if (byte == 0x1b) {
        at = Control(out, at);
      } else if (byte == '\r') {
        column_ = 1;
        ++at;
      } else if (byte == '\b' && codes_.cub1 == "\b") {
        if (column_ > 1) --column_;
        ++at;
      } else if (byte == '\n') {
        if (row_ < rows_) ++row_;
        ++at;
      } else {
        at = Glyph(out, at);
      }
    }
  }

  const Cell& cell(int row, int column) const {
    return cells_[static_cast<std::size_t>((row - 1) * columns_ + column - 1)];
  }
  bool cursor_visible() const { return cursor_visible_; }
  int row() const { return row_; }
  int column() const { return column_; }

 private:
  std::size_t Control(std::string_view out, std::size_t at) {
    const std::size_t end = SequenceEnd(out, at) - 1;
    const std::string code(out.substr(at, end + 1 - at));
    const std::string parameters = code.substr(2, code.size() - 3);
    std::vector<int> numbers = {0};
    for (char c : parameters) {
      if (c == ';') {
        numbers.push_back(0);
      } else if (c >= '0' && c <= '9') {
        numbers.back() = numbers.back() * 10 + (c - '0');
      }
    }
    // A move is the terminal's own code for a place on it; anything else one of its fixed codes.
    if (code.back() == 'H' && numbers.size() == 2) {
      if (numbers[0] < 1 || numbers[0] > rows_ || numbers[1] < 1 || numbers[1] > columns_ ||
          code != MoveCode(numbers[0], numbers[1]))
        std::abort();
      row_ = numbers[0];
      column_ = numbers[1];
      return end + 1;
    }
    if (code.back() == 'C') {
      if (numbers[0] < 1 || code != codes_.Forward(numbers[0])) std::abort();
      column_ = std::min(columns_, column_ + numbers[0]);
      return end + 1;
    }
    if (code.back() == 'D') {
      if (numbers[0] < 1 || code != codes_.Back(numbers[0])) std::abort();
      column_ = std::max(1, column_ - numbers[0]);
      return end + 1;
    }
    if (code.back() == 'A') {
      if (numbers[0] < 1 || code != codes_.Up(numbers[0])) std::abort();
      row_ = std::max(1, row_ - numbers[0]);
      return end + 1;
    }
    if (code.back() == 'B') {
      if (numbers[0] < 1 || code != codes_.Down(numbers[0])) std::abort();
      row_ = std::min(rows_, row_ + numbers[0]);
      return end + 1;
    }
    if (!known_.contains(code)) std::abort();
    switch (code.back()) {
      case 'H':
        row_ = column_ = 1;
        break;
      case 'J':
        for (Cell& c : cells_) {
          c = Cell{};
          if (codes_.back_colour_erase) c.pen.background = pen_.background;
        }
        break;
      case 'K':
        // The rest of the cursor's row, filled as a clear fills it.
        for (int column = column_; column <= columns_; ++column) {
          Cell& c = cells_[static_cast<std::size_t>((row_ - 1) * columns_ + column - 1)];
          c = Cell{};
          if (codes_.back_colour_erase) c.pen.background = pen_.background;
        }
        break;
      case 'm':
        for (int n : numbers) Select(n);
        break;
      case 'l':
      case 'h':
        cursor_visible_ = code.back() == 'h';
        break;
      default:
        std::abort();
    }
    return end + 1;
  }

  void Select(int n) {
    if (n == 0) {
      pen_ = Pen{};
    } else if (n == 1) {
      pen_.bold = true;
    } else if (n == 4) {
      pen_.underline = true;
    } else if (n == 5) {
      pen_.blink = true;
    } else if (n == 7) {
      pen_.reverse = true;
    } else if (n >= 30 && n <= 37) {
      pen_.foreground = n - 30;
    } else if (n >= 40 && n <= 47) {
      pen_.background = n - 40;
    } else {
      std::abort();
    }
  }

  std::size_t Glyph(std::string_view out, std::size_t at) {
    const unsigned char byte = static_cast<unsigned char>(out[at]);
    std::size_t length = 1;
    if (codes_.charset == Charset::kUtf8) {
      length = byte < 0x80 ? 1 : byte >= 0xf0 ? 4 : byte >= 0xe0 ? 3 : 2;
      if (at + length > out.size()) std::abort();
      if (byte >= 0x80 &&
          !std::binary_search(glyphs_.begin(), glyphs_.end(), Decode(out.substr(at, length))))
        std::abort();
    } else if (codes_.charset == Charset::kAscii && byte >= 0x7f) {
      std::abort();
    } else if (codes_.charset == Charset::kCp437 && byte >= 0x80 && byte <= 0x9f) {
      std::abort();  // a C1 control to an 8-bit terminal
    }
    if (byte < 0x20 || byte == 0x7f) std::abort();
    Cell& target = cells_[static_cast<std::size_t>((row_ - 1) * columns_ + column_ - 1)];
    target.glyph = std::string(out.substr(at, length));
    target.pen = pen_;
    if (column_ < columns_) ++column_;
    return at + length;
  }

  const TerminalCodes& codes_;
  std::unordered_set<std::string> known_;
  std::vector<char32_t> glyphs_;  // sorted
  int rows_, columns_;
  std::vector<Cell> cells_;
  Pen pen_;
  int row_ = 1, column_ = 1;
  bool cursor_visible_ = true;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t length) {
  if (length < 8) return 0;
  // Four bytes choose the terminal and the cursors; the rest, taken round and round, fill every
  // cell of the first frame and pick the cells the second frame changes.
  const uint8_t options = data[0];
  TerminalCodes codes = TerminalCodes::Ansi();
  codes.charset = options % 3 == 0   ? Charset::kUtf8
                  : options % 3 == 1 ? Charset::kCp437
                                     : Charset::kAscii;
  codes.colours = (options & 0x04) != 0 ? 0 : 8;
  codes.back_colour_erase = (options & 0x08) != 0;
  codes.pending_wrap = (options & 0x10) != 0;
  if ((options & 0x20) != 0) codes.blink.clear();
  if ((options & 0x40) != 0) codes.cuf.clear();
  // Mostly a terminal the screen fits on, sometimes a smaller one.
  const bool small = data[1] >= 224;
  const kesmor::TerminalSize terminal{small ? 20 + data[1] % 5 : 25 + data[1] % 6,
                                      small ? 70 + data[2] % 10 : 80 + data[2] % 11};
  const bool fits = terminal.rows >= 25 && terminal.columns >= 80;
  const uint8_t cursors = data[3];
  const uint8_t* bytes = data + 4;
  const std::size_t count = length - 4;
  auto byte = [&](std::size_t i) { return bytes[i % count]; };

  kesmor::ScreenMemory screen;
  screen.set_video_mode((options & 0x80) != 0 ? 7 : 3);
  for (int i = 0; i < 2000; ++i) {
    const auto at = static_cast<std::size_t>(i);
    screen.SetCell(1 + i / 80, 1 + i % 80, byte(at), byte(at + count / 2));
  }
  screen.SetCursor(1 + byte(0) % 25, 1 + byte(count - 1) % 80);
  screen.set_cursor_shape((cursors & 1) != 0 ? kesmor::kHiddenCursorShape : 0x0607);
  kesmor::Renderer incremental(codes);
  ModelTerminal shown(codes, terminal.rows, terminal.columns);
  shown.Play(incremental.Render(screen, terminal));

  for (int i = 0; i < 2000; ++i) {
    const auto at = static_cast<std::size_t>(i);
    const uint8_t pick = byte(at * 7 + 1);
    if ((pick & 3) == 0) {
      screen.SetCell(1 + i / 80, 1 + i % 80, byte(at * 3 + 2) ^ pick, byte(at * 11 + 5));
    }
  }
  screen.SetCursor(1 + (cursors >> 1) % 25, 1 + byte(1) % 80);
  screen.set_cursor_shape((cursors & 0x80) != 0 ? kesmor::kHiddenCursorShape : 0x0607);
  shown.Play(incremental.Render(screen, terminal));
  if (!incremental.Render(screen, terminal).empty()) std::abort();
  if (!fits) return 0;

  kesmor::Renderer fresh(codes);
  ModelTerminal expected(codes, terminal.rows, terminal.columns);
  expected.Play(fresh.Render(screen, terminal));
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      // The bottom right cell of a terminal that wraps at once is never written.
      if (!codes.pending_wrap && row == terminal.rows && column == terminal.columns) continue;
      if (!shown.cell(row, column).Looks(expected.cell(row, column))) std::abort();
    }
  }
  if (shown.cursor_visible() != expected.cursor_visible()) std::abort();
  if (shown.cursor_visible() &&
      (shown.row() != expected.row() || shown.column() != expected.column()))
    std::abort();
  return 0;
}
