// `kesmor show`: a bulletin through the filter that passes only colour and cursor to a terminal.
#ifndef KESMOR_CLI_BULLETIN_VIEW_H_
#define KESMOR_CLI_BULLETIN_VIEW_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "cli/subcommand.h"
#include "platform/terminal_codes.h"

namespace kesmor {

// Turns a bulletin's stored bytes into what a caller's ANSI terminal shows, in this terminal's
// charset, passing nothing that could do more to the terminal than colour and place text:
// - bytes 32 to 255 and the control bytes a PC shows as glyphs are code page 437 characters, shown
//   as AppendGlyph shows them (so 0x9B is a cent sign, never a C1 CSI);
// - CR, LF, TAB and BS pass; a form feed clears the screen as it does for a caller
//   (ESC [2J ESC [H); BEL is dropped; byte 26 ends the bulletin (what follows is not shown);
// - ESC [ ... sequences pass only when their parameters are digits and ';' and their final is
//   m (colours), A B C D (cursor moves), H f (cursor position), J K with 0, 1 or 2 (erase), or
//   s u without parameters (save and restore the cursor), at most 32 parameter bytes;
// - every other sequence is dropped whole: other CSI finals, private ones (ESC [?25l, ESC [=7h),
//   those with intermediate bytes, ESC with any other byte (ESC c, ESC 7, ESC ( B), and the
//   strings OSC, DCS, SOS, PM and APC (ESC ] P X ^ _) up to their ST (ESC \), BEL or CAN. A
//   sequence broken by a control byte is dropped and the byte taken as data.
// Fed in pieces of any size, it gives the same bytes as fed whole.
class BulletinFilter {
 public:
  explicit BulletinFilter(Charset charset);

  // Appends what the bytes show to `out`. A sequence still open at the end of the bytes waits for
  // the next piece; one never finished shows nothing.
  void Feed(std::string_view bytes, std::string* out);
  // The same written from `to` on, where Room(bytes.size()) bytes are free; gives the end of what
  // was written.
  char* Feed(std::string_view bytes, char* to);
  // The most bytes that Feed writes for `size` bytes.
  static constexpr std::size_t Room(std::size_t size) {
    return size * kMostPerByte + kMostHeld + kGlyphRoom;
  }
  // True once byte 26 was met: later bytes show nothing.
  bool ended() const { return state_ == State::kEnded; }
  // True while what was shown leaves the cursor at the start of a line, as far as the filter
  // can tell: at first, after a line feed and after a form feed's clear; not after text, a CR, a
  // TAB, a BS or a cursor move (colours change nothing).
  bool at_line_start() const { return at_line_start_; }

 private:
  enum class State { kText, kEscape, kEscapeIntermediate, kCsi, kString, kStringEscape, kEnded };
  // The most shown for one byte: a form feed's clear (ESC [2J ESC [H) or a glyph. A CSI's final
  // shows, besides, the bytes held from before it (ESC, '[' and its parameters), which can come
  // from an earlier piece.
  static constexpr std::size_t kGlyphRoom = 4;
  static constexpr std::size_t kMostPerByte = 7;
  static constexpr std::size_t kMostHeld = 2 + 32;

  // Takes one byte; false when the byte ended a sequence without belonging to it and must be
  // taken again in the new state.
  bool Take(uint8_t byte, char** to);
  bool CsiPasses(uint8_t final) const;
  // Takes the text from `at` up to the first byte that Take must see (ESC, a form feed, byte 26)
  // or `end`; gives where it stopped.
  const uint8_t* TakeText(const uint8_t* at, const uint8_t* end, char** to);

  // What each byte shows as in text, worked out once: its bytes, and how many of them (kTaken
  // for the bytes Take handles).
  static constexpr uint8_t kTaken = 0xFF;
  std::array<std::array<char, kGlyphRoom>, 256> glyphs_{};
  std::array<uint8_t, 256> lengths_{};
  bool ascii_as_is_ = false;  // printable ASCII shows as itself

  State state_ = State::kText;
  std::string parameters_;  // of the CSI being read
  bool csi_refused_ = false;
  bool at_line_start_ = true;
};

// The whole of a bulletin through BulletinFilter.
std::string FilterBulletin(std::string_view bytes, Charset charset);

// `kesmor show N`: slot n's bulletin on `out`, BULLET<n>.BBS, or BULLET<n>.CLR with `ansi`,
// through BulletinFilter in the charset; with `raw` its bytes exactly as stored, all of them.
// To a terminal the bulletin ends with the attributes reset (ESC [0m) and, where it did not leave
// the cursor at the start of a line, CR LF, so the shell's prompt comes as it should; to a file or
// a pipe the bytes are the filter's alone.
// Reads KESMOR.DAT for the slot's state; changes nothing, takes no lock. A symlink is followed
// only when this user or the board directory's owner made it. The file is opened once and read
// through that descriptor to its end; a name that holds another file at the open than at the look
// (a command renamed a file over it, or removed it) is looked up again, five times at most, and a
// file gone with its slot freed meanwhile is told as a free slot.
// Statuses, each failure one line on `err` (and nothing on `out` but where a read or a write
// fails part way): kUsage for n outside 1 to 20,
// or `raw` with `out` a terminal (the stored bytes could act on it); kRefused for a free slot, a
// name that is not a regular file or a symlink of another user's; kNoSource when the file is not
// there; a DOS error number for a KESMOR.DAT that cannot be read (its runtime error report) or a
// failed read or write.
int ShowBulletin(const SubcommandContext& context, int n, bool ansi, bool raw, Charset charset);
// The same in the charset of the locale (LC_CTYPE, as set by the caller).
int ShowBulletin(const SubcommandContext& context, int n, bool ansi, bool raw);

}  // namespace kesmor

#endif  // KESMOR_CLI_BULLETIN_VIEW_H_
