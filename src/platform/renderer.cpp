// The renderer's frame: changed cells, colours, glyphs in the charset, cursor moves, notices.
#include "platform/renderer.h"

#include <algorithm>
#include <vector>

namespace kesmor {
namespace {

// PC colour numbers (blue is 1, red 4) to terminal colour numbers (red is 1, blue 4).
constexpr int kTerminalColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// NUL and 255 count as blank like the space, so LookOf can fold all three into one look and
// replacing one with another sends nothing.
bool IsBlank(uint8_t character) { return character == ' ' || character == 0 || character == 255; }

}  // namespace

// Underline and reverse make even a space visible in its foreground, so they rule out the
// shortcuts for blanks. Blink is not tested here; Erases checks it separately.
bool Renderer::IsBlankStyle(const Style& style) { return !style.underline && !style.reverse; }

// An empty optional means the terminal's state is unknown. Tests such as `!= false` and `!style_`
// then send the sequence again, and the cleared valid_ makes the next Render that fits the
// terminal go through RedrawAll, which also sets the cursor position anew.
void Renderer::Invalidate() {
  valid_ = false;
  notice_shown_.reset();
  cursor_visible_.reset();
  style_.reset();
  line_drawing_on_.reset();
}

// Leaves style_ alone: each caller must set it afterwards to what the terminal then has.
void Renderer::ResetStyle(std::string& out) {
  out += codes_.sgr0;
  // Most terminals' sgr0 leaves the line-drawing set too.
  if (!codes_.rmacs.empty() && codes_.sgr0.find(codes_.rmacs) != std::string::npos)
    line_drawing_on_ = false;
}

// An unknown state counts as switched in, so rmacs is also sent the first time after Invalidate.
void Renderer::LeaveLineDrawing(std::string& out) {
  if (line_drawing_on_ != false && !codes_.rmacs.empty()) out += codes_.rmacs;
  line_drawing_on_ = false;
}

// Neighbouring box pieces share one smacs: the set stays switched in until a character it lacks, a
// repeat, a reset or the end of the frame switches it out.
void Renderer::PutGlyph(uint8_t character, std::string& out) {
  std::optional<char> drawn;
  if (codes_.charset == Charset::kAscii) drawn = line_drawing_.Find(character);
  if (!drawn) {
    LeaveLineDrawing(out);
    out += Glyph(character);
    return;
  }
  if (line_drawing_on_ != true) out += codes_.smacs;
  line_drawing_on_ = true;
  out += *drawn;
}

// Reduces a cell to what the operator would see on this terminal, so that Render can compare looks
// and skip cells whose bytes changed without a visible difference.
Renderer::Look Renderer::LookOf(uint8_t character, uint8_t attribute, uint8_t video_mode) const {
  Look look;
  look.character = character;
  int foreground = attribute & 0x07;
  int background = (attribute >> 4) & 0x07;
  bool bright = (attribute & 0x08) != 0;
  bool blink = (attribute & 0x80) != 0;
  // Attribute 1Eh has foreground 6, background 1 and the bright bit. With 16 colours it becomes
  // foreground 3 + 8 = 11 on background 4; with 8 colours it becomes foreground 3 with bold on 4.
  if (video_mode != 7 && codes_.colours >= 8) {
    look.style.foreground = kTerminalColour[foreground];
    look.style.background = kTerminalColour[background];
    if (bright && codes_.colours >= 16) {
      look.style.foreground += 8;
    } else if (bright) {
      look.style.bold = true;
    }
    if (blink && !codes_.blink.empty()) {
      look.style.blink = true;
    } else if (blink && codes_.colours >= 16) {
      // Without a blink sequence the blink bit becomes a bright background: 9Eh gives background 4
      // + 8 = 12. With only 8 colours it is dropped.
      look.style.background += 8;
    }
  } else {
    // The monochrome adapter's attributes, in the terminal's own colours: 07h normal, 0Fh bright,
    // 01h underline, 70h reverse, 00h nothing visible. A colour attribute on a terminal without
    // colours is drawn the same way: reverse where it has a background.
    bool invisible = foreground == background && (video_mode == 7 || !bright);
    if (video_mode == 7 && foreground == 0 && background == 0) invisible = true;
    // Outside mode 7 the bright bit keeps equal colours apart: 11h is hidden, while 19h is drawn
    // in reverse and bold.
    if (invisible) {
      look.character = ' ';
    } else if (background != 0 && (video_mode != 7 || foreground == 0)) {
      look.style.reverse = true;
    } else if (video_mode == 7 && foreground == 1) {
      look.style.underline = true;
    }
    look.style.bold = bright && !invisible;
    look.style.blink = blink && !invisible && !codes_.blink.empty();
  }
  // A blank shows only its background: its foreground and boldness do not matter.
  if (IsBlank(look.character) && IsBlankStyle(look.style)) {
    // One form for all blanks on the same background: spaces with attributes 07h and 0Eh both end
    // as foreground 0 on 0 and compare equal. A negative colour stands for the terminal's own.
    look.character = ' ';
    look.style.foreground = look.style.background < 0 ? -1 : 0;
    look.style.bold = false;
  }
  return look;
}

std::string Renderer::Glyph(uint8_t character) const {
  std::string glyph;
  AppendGlyph(character, codes_.charset, &glyph);
  return glyph;
}

// Tells whether writing the look in the current style would give the right picture without any
// style sequence. An unknown style never does.
bool Renderer::Shows(const Look& look, const std::optional<Style>& current) {
  if (!current) return false;
  if (look.style == *current) return true;
  // A blank looks the same in any foreground.
  Style loose = *current;
  // Copying the look's foreground and boldness into the current style leaves background, blink,
  // underline and reverse to decide the comparison.
  loose.foreground = look.style.foreground;
  loose.bold = look.style.bold;
  return look.character == ' ' && IsBlankStyle(look.style) && loose == look.style;
}

void Renderer::ChangeStyle(const Look& look, std::string& out) {
  if (Shows(look, style_)) return;
  Style style = look.style;
  // A blank takes over the current foreground and boldness. This avoids a reset just to drop bold,
  // and style_ goes on recording what the terminal really has.
  if (look.character == ' ' && IsBlankStyle(style) && style_) {
    style.foreground = style_->foreground;
    style.bold = style_->bold;
  }
  // Attributes are switched off, and the terminal's own colours restored, only through sgr0, which
  // drops everything else too. Going from bold 3 on 4 to plain 7 on 4 therefore resets and sends
  // both colours again, though the background is the same.
  bool reset = !style_ || (style_->bold && !style.bold) || (style_->blink && !style.blink) ||
               (style_->underline && !style.underline) || (style_->reverse && !style.reverse) ||
               (style_->foreground >= 0 && style.foreground < 0) ||
               (style_->background >= 0 && style.background < 0);
  Style from = reset ? Style{} : *style_;
  if (reset) ResetStyle(out);
  if (style.foreground >= 0 && style.foreground != from.foreground)
    out += codes_.Foreground(style.foreground);
  if (style.background >= 0 && style.background != from.background)
    out += codes_.Background(style.background);
  if (style.bold && !from.bold) out += codes_.bold;
  if (style.blink && !from.blink) out += codes_.blink;
  if (style.underline && !from.underline) out += codes_.smul;
  if (style.reverse && !from.reverse) out += codes_.rev;
  style_ = style;
}

// Picks the shortest of several ways to the target, starting from the absolute move. A candidate
// must be strictly shorter to win. Row or column 0 means the position is unknown, which leaves the
// absolute move alone.
void Renderer::MoveCursor(int row, int column, std::string& out) {
  if (row == row_ && column == column_) return;
  std::string best = codes_.MoveTo(row, column);
  auto consider = [&best](std::string candidate) {
    if (candidate.size() < best.size()) best = std::move(candidate);
  };
  if (row_ > 0 && column_ > 0) {
    // A move in two parts: the row, then the column; an empty part means the terminal lacks it.
    std::vector<std::string> vertical;
    if (row == row_) {
      // This empty part means that no vertical move is needed. The test in the loop below tells it
      // from an empty part for a missing capability by comparing the rows.
      vertical.emplace_back();
    } else {
      vertical.push_back(codes_.ToRow(row));
      vertical.push_back(row > row_ ? codes_.Down(row - row_) : codes_.Up(row_ - row));
    }
    std::vector<std::string> horizontal;
    if (column == column_) {
      horizontal.emplace_back();
    } else {
      horizontal.push_back(codes_.ToColumn(column));
      if (column > column_) {
        horizontal.push_back(codes_.Forward(column - column_));
      } else {
        horizontal.push_back(column_ - column == 1 && !codes_.cub1.empty()
                                 ? codes_.cub1
                                 : codes_.Back(column_ - column));
      }
      if (column == 1) horizontal.emplace_back("\r");
      // Without cuf the part could be a bare carriage return, which is not empty and so would pass
      // the loop's test while ending in column 1.
      if (column > 1 && !codes_.cuf.empty())
        horizontal.push_back("\r" + codes_.Forward(column - 1));
    }
    for (const std::string& v : vertical) {
      if (v.empty() && row != row_) continue;
      for (const std::string& h : horizontal) {
        if (h.empty() && column != column_) continue;
        consider(v + h);
      }
    }
    // The target row lies within the screen, so the line feed starts above the terminal's last
    // line and cannot scroll it.
    if (row == row_ + 1 && column == 1) consider("\r\n");
    if (row == row_ + 1 && column > 1 && !codes_.cuf.empty())
      consider("\r\n" + codes_.Forward(column - 1));
  }
  if (row_ == row && column > column_ && column_ > 0) {
    // Writing the unchanged cells again is cheaper than a move when they are few and already in
    // the current style.
    std::string again;
    // Stopping early is harmless: a string that has reached the length of best is not shorter, so
    // consider rejects it. Moving from column 10 to 13 over three plain one-byte cells costs 3
    // bytes and beats a move of 4.
    for (int c = column_; c < column && again.size() < best.size(); ++c) {
      const std::optional<Look>& look =
          shown_[static_cast<std::size_t>((row - 1) * columns_ + c - 1)];
      // These bytes are written without smacs or rmacs, so the main set must be known to be on and
      // the cell must not be one PutGlyph draws from the line-drawing set.
      const bool other_set = line_drawing_on_ != false ||
                             (codes_.charset == Charset::kAscii &&
                              line_drawing_.Find(look ? look->character : ' ').has_value());
      if (!look || !Shows(*look, style_) || other_set) {
        // Equal length makes consider reject the rewriting.
        again = best;
        break;
      }
      again += Glyph(look->character);
    }
    consider(again);
  }
  out += best;
  row_ = row;
  column_ = column;
}

// Replaces the screen with a request for a larger terminal, and sends nothing while the same size
// is already answered.
std::string Renderer::Notice(TerminalSize size) {
  if (notice_shown_ && notice_shown_->rows == size.rows && notice_shown_->columns == size.columns)
    return {};
  // Filled line by line to the terminal's width; "80 x 25" and the size in brackets never break.
  const std::string groups[] = {
      "Please",
      "make",
      "the",
      "terminal",
      "at",
      "least",
      "80 x 25",
      "(it is " + std::to_string(size.columns) + " x " + std::to_string(size.rows) + ")."};
  // One column is kept free so that no line reaches the terminal's last column and wraps.
  const std::size_t width = static_cast<std::size_t>(std::max(1, size.columns - 1));
  std::vector<std::string> lines(1);
  for (const std::string& group : groups) {
    // At 40 columns the width is 39: "Please make the terminal at least" takes 33, and "80 x 25"
    // would make it 41, so it starts a new line. A group too wide for an empty line still goes
    // there and is cut when written.
    if (!lines.back().empty() && lines.back().size() + 1 + group.size() > width) {
      lines.emplace_back();
    }
    if (!lines.back().empty()) lines.back() += ' ';
    lines.back() += group;
  }
  std::string out;
  LeaveLineDrawing(out);
  ResetStyle(out);
  out += codes_.clear;
  for (std::size_t i = 0; i < lines.size() && static_cast<int>(i) < size.rows; ++i) {
    if (i > 0) out += codes_.MoveTo(static_cast<int>(i) + 1, 1);
    out += lines[i].substr(0, width);
  }
  if (cursor_visible_ != false) out += codes_.civis;
  notice_shown_ = size;
  // The notice has overwritten the screen, so the next frame that fits must be drawn in full, from
  // an unknown cursor position.
  valid_ = false;
  style_ = Style{};
  cursor_visible_ = false;
  row_ = column_ = 0;
  return out;
}

// Tells whether clear or erase-to-end-of-line can produce this look, given that its style is set
// first.
bool Renderer::Erases(const Look& look) const {
  if (look.character != ' ' || !IsBlankStyle(look.style) || look.style.blink) return false;
  // Without background colour erase the terminal erases to its own colours.
  return codes_.back_colour_erase || look == Look{};
}

Renderer::Look Renderer::ClearLook(const std::vector<Look>& looks) const {
  // The blank that covers the most cells, where the terminal's clear paints it.
  std::vector<std::pair<Look, int>> counts;
  for (const Look& look : looks) {
    if (!Erases(look)) continue;
    auto it = std::find_if(counts.begin(), counts.end(),
                           [&look](const auto& count) { return count.first == look; });
    if (it == counts.end()) {
      counts.emplace_back(look, 1);
    } else {
      ++it->second;
    }
  }
  // On a tie the blank met first in row order wins.
  auto most = std::max_element(counts.begin(), counts.end(),
                               [](const auto& a, const auto& b) { return a.second < b.second; });
  return most == counts.end() ? Look{} : most->first;
}

std::string Renderer::RedrawAll(const ScreenMemory& screen, const Look& blank) {
  std::string out;
  LeaveLineDrawing(out);
  ResetStyle(out);
  style_ = Style{};
  // The style must be set before the clear, which paints with the current background. Filling
  // shown_ with the same blank then leaves Render only the cells that differ from it.
  ChangeStyle(blank, out);
  out += codes_.clear;
  columns_ = screen.columns();
  shown_.assign(
      static_cast<std::size_t>(screen.rows()) * static_cast<std::size_t>(screen.columns()), blank);
  row_ = column_ = 1;
  video_mode_ = screen.video_mode();
  valid_ = true;
  notice_shown_.reset();
  return out;
}

std::string Renderer::Render(const ScreenMemory& screen, TerminalSize size) {
  if (size.rows < screen.rows() || size.columns < screen.columns()) return Notice(size);
  const int page = screen.visible_page();
  const int rows = screen.rows();
  const int columns = screen.columns();
  // shown_ is indexed by row and column width, so a new width makes its contents meaningless.
  const bool redraw = !valid_ || screen.video_mode() != video_mode_ || columns_ != columns;
  if (redraw) video_mode_ = screen.video_mode();
  std::vector<Look> looks;
  looks.reserve(static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns));
  for (int row = 1; row <= rows; ++row) {
    for (int column = 1; column <= columns; ++column)
      looks.push_back(LookOf(screen.character(row, column, page),
                             screen.attribute(row, column, page), video_mode_));
  }
  std::string out;
  if (redraw) {
    out = RedrawAll(screen, ClearLook(looks));
  } else if (Erases(looks.front()) &&
             std::all_of(looks.begin(), looks.end(),
                         [&looks](const Look& look) { return look == looks.front(); })) {
    // A screen of one blank: one clear, unless only a few cells change.
    std::size_t changed = 0;
    for (std::size_t i = 0; i < looks.size(); ++i) changed += shown_[i] != looks[i];
    // Each changed cell costs at least one byte, so with a clear of 6 bytes the redraw starts at 7
    // changed cells.
    if (changed > codes_.clear.size()) out = RedrawAll(screen, looks.front());
  }
  const bool cursor_visible = screen.cursor_visible();
  // Hidden before any cell is written, so the cursor is not seen running over the screen.
  if (!cursor_visible && cursor_visible_ != false) {
    out += codes_.civis;
    cursor_visible_ = false;
  }
  // A terminal that wraps at once when its last column is written would scroll at the bottom
  // right cell: that one cell is left alone there.
  const bool skip_corner = !codes_.pending_wrap && size.rows == rows && size.columns == columns;
  for (int row = 1; row <= rows; ++row) {
    const std::size_t first = static_cast<std::size_t>(row - 1) * static_cast<std::size_t>(columns);
    auto look_at = [&](int column) -> const Look& {
      return looks[first + static_cast<std::size_t>(column - 1)];
    };
    auto shown_at = [&](int column) -> std::optional<Look>& {
      return shown_[first + static_cast<std::size_t>(column - 1)];
    };
    // A blank tail that erase-to-end-of-line paints exactly is erased when that is cheaper than
    // writing its changed cells.
    int erase_from = columns + 1;
    if (!codes_.el.empty() && Erases(look_at(columns))) {
      int tail = columns;
      while (tail > 1 && look_at(tail - 1) == look_at(columns)) --tail;
      std::size_t changed = 0;
      int first_changed = 0;
      for (int column = tail; column <= columns; ++column) {
        if (shown_at(column) == look_at(column)) continue;
        ++changed;
        if (first_changed == 0) first_changed = column;
      }
      // Starts at the first changed cell, since the tail before it is already right. If text that
      // filled columns 1 to 50 of 80 now ends at 20, 30 cells changed, and a 3-byte el from column
      // 21 replaces them.
      if (changed > codes_.el.size()) erase_from = first_changed;
    }
    for (int column = 1; column < erase_from; ++column) {
      const Look& look = look_at(column);
      std::optional<Look>& shown = shown_at(column);
      if (shown == look) continue;
      if (skip_corner && row == size.rows && column == size.columns) continue;
      // The move comes first because it may rewrite cells in the old style. The style comes before
      // the glyph because its sgr0 may switch out the line-drawing set, which PutGlyph must then
      // switch in again.
      MoveCursor(row, column, out);
      ChangeStyle(look, out);
      const int run = RepeatRun(looks, row, column, std::min(erase_from, columns));
      if (run > 1) {
        LeaveLineDrawing(out);
        out += codes_.Repeat(static_cast<char>(Glyph(look.character)[0]), run);
        for (int c = column; c < column + run; ++c) shown_at(c) = look;
        // A run of 10 from column 5 leaves column at 14 and the cursor at 15, where the loop goes
        // on.
        column += run - 1;
        column_ = column + 1;
        continue;
      }
      PutGlyph(look.character, out);
      shown = look;
      column_ = column + 1;
      if (column == size.columns) row_ = column_ = 0;  // the terminal may be waiting to wrap
    }
    if (erase_from <= columns) {
      MoveCursor(row, erase_from, out);
      // Erasing paints with the current background, so the style must be right first. The cursor
      // stays at erase_from, and row_ and column_ remain true.
      ChangeStyle(look_at(erase_from), out);
      out += codes_.el;
      for (int column = erase_from; column <= columns; ++column) shown_at(column) = look_at(column);
    }
  }
  if (line_drawing_on_ != false) LeaveLineDrawing(out);
  // A cursor that cannot be hidden is parked at the start of the last row.
  if (!cursor_visible && codes_.civis.empty()) MoveCursor(rows, 1, out);
  if (cursor_visible) {
    int row = std::clamp(screen.cursor_row(page), 1, rows);
    int column = std::clamp(screen.cursor_column(page), 1, columns);
    MoveCursor(row, column, out);
    // Shown after the move, so it appears at its final place.
    if (cursor_visible_ != true) {
      out += codes_.cnorm;
      cursor_visible_ = true;
    }
  }
  return out;
}

// Returns how many equal cells from this one to send as one repeat, or 0 to write the cell by
// itself. `end` is exclusive.
int Renderer::RepeatRun(const std::vector<Look>& looks, int row, int column, int end) const {
  if (codes_.rep.empty()) return 0;
  const std::size_t first = static_cast<std::size_t>(row - 1) * static_cast<std::size_t>(columns_);
  const Look& look = looks[first + static_cast<std::size_t>(column - 1)];
  const std::string glyph = Glyph(look.character);
  // One byte in the main set only; the run stops short of the last column and its wrap.
  if (glyph.size() != 1 ||
      (codes_.charset == Charset::kAscii && line_drawing_.Find(look.character).has_value()))
    return 0;
  int run = 1;
  while (column + run < end && looks[first + static_cast<std::size_t>(column + run - 1)] == look)
    ++run;
  const std::string repeated = codes_.Repeat(glyph[0], run);
  // The repeat must save bytes: if it takes 5, a run of 6 uses it and a run of 5 does not.
  return !repeated.empty() && repeated.size() < static_cast<std::size_t>(run) ? run : 0;
}

}  // namespace kesmor
