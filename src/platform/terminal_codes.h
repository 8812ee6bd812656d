// What a terminal understands: its control strings, colours, quirks and charset.
#ifndef KESMOR_PLATFORM_TERMINAL_CODES_H_
#define KESMOR_PLATFORM_TERMINAL_CODES_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace kesmor {

// How the terminal shows characters beyond ASCII.
enum class Charset {
  kUtf8,   // code page 437 bytes become their Unicode glyphs
  kCp437,  // the bytes are sent as they are
  kAscii,  // the nearest plain ASCII stand-in
  // Text written as lines (the subcommands): the letters and signs the charset has as its bytes,
  // the nearest ASCII for the rest. The screen never uses them (CharsetOfCodeset).
  kLatin1,  // ISO-8859-1
  kLatin9,  // ISO-8859-15
};

// What a terminal understands: its control strings in terminfo form (parameterised ones are
// filled by the functions below), its colours and its quirks. An empty string means the terminal
// lacks the capability.
struct TerminalCodes {
  std::string cup;            // move to row %p1, column %p2 (from 0)
  std::string cuf;            // cursor right %p1 columns
  std::string cub, cuu, cud;  // cursor left, up, down %p1 cells
  std::string cub1;           // cursor left one column
  std::string hpa, vpa;       // move to column %p1, to row %p1 (from 0), the other kept
  std::string el;             // erase from the cursor to the end of its row, the cursor kept
  std::string rep;            // character %p1 written %p2 times
  std::string clear;          // clear the screen, cursor home
  std::string sgr0;           // all attributes off
  std::string setaf;          // foreground colour %p1
  std::string setab;          // background colour %p1
  std::string bold, blink, rev, smul;
  std::string civis, cnorm;  // cursor invisible, normal
  std::string smcup, rmcup;  // enter and leave the alternate screen
  std::string rmam, smam;    // automatic margins off and on
  std::string bel = "\a";
  // The line-drawing set: its acsc pairs, and the codes that switch it in and out.
  std::string acsc, smacs, rmacs;
  int colours = 8;                 // 0: no colours at all
  bool back_colour_erase = false;  // clearing fills with the current background colour
  bool pending_wrap = true;        // writing the last column does not wrap at once
  Charset charset = Charset::kUtf8;
  // False for a terminal that terminfo knows but that cannot move its cursor (a dumb terminal):
  // the program cannot draw on it.
  bool addresses_cursor = true;

  // The ECMA-48 codes that xterm, tmux, screen, the Linux console and rxvt all follow, with 8
  // colours and a UTF-8 charset.
  static TerminalCodes Ansi();
  // The codes terminfo gives for `term` (TERM when null) and the output descriptor; Ansi() when
  // terminfo does not know the terminal; Ansi() with addresses_cursor false when terminfo knows it
  // but it lacks cursor addressing. The charset comes from the locale (LC_CTYPE must already be
  // set); the line-drawing set is kept only outside UTF-8, where it stands in for the box pieces.
  static TerminalCodes FromTerminfo(int fd, const char* term = nullptr);

  // The filled-in strings; empty when the capability is missing. Rows and columns from 1.
  std::string MoveTo(int row, int column) const;
  std::string Forward(int count) const;
  std::string Back(int count) const;
  std::string Up(int count) const;
  std::string Down(int count) const;
  std::string ToColumn(int column) const;
  std::string ToRow(int row) const;
  // `character` written `count` times by rep; empty without rep.
  std::string Repeat(char character, int count) const;
  std::string Foreground(int colour) const;
  std::string Background(int colour) const;
};

// A terminfo string without its padding requests ("$<5>"), which only tputs understands.
std::string WithoutPadding(std::string_view capability);

// The charset a locale's codeset name stands for ("UTF-8", "IBM437", "ANSI_X3.4-1968", ...).
Charset CharsetOfCodeset(const std::string& codeset);

// The charset of a locale's codeset for text written as lines rather than drawn on the screen: as
// CharsetOfCodeset, except that ISO-8859-1 and ISO-8859-15 are kLatin1 and kLatin9.
Charset TextCharsetOfCodeset(const std::string& codeset);

// Appends the glyph a code page 437 byte shows as on a PC screen, in the charset: its Unicode
// glyph in UTF-8; the byte itself in code page 437 unless a terminal would act on it (bytes 0 to
// 31 and 127 get the ASCII stand-in; 128 to 159, which an 8-bit terminal reads as C1 controls,
// lose their accents); in Latin-1 and Latin-9 the byte of the glyph's character where the charset
// has it (printable, A0 on); the nearest ASCII otherwise. Never a control byte.
void AppendGlyph(uint8_t character, Charset charset, std::string* out);

}  // namespace kesmor

#endif  // KESMOR_PLATFORM_TERMINAL_CODES_H_
