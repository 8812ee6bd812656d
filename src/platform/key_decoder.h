// The bytes a terminal sends for each key turned into PC key codes, as the BIOS would give them.
#ifndef KESMOR_PLATFORM_KEY_DECODER_H_
#define KESMOR_PLATFORM_KEY_DECODER_H_

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/keyboard.h"

namespace kesmor {

// A decoded key the keyboard must refuse: a typed character that code page 437 lacks. It is
// answered with the bell and never delivered as a key.
inline constexpr int kKeyRefused = -2;

// How long a lone ESC waits for the rest of an escape sequence before it counts as the Escape key.
inline constexpr std::chrono::milliseconds kDefaultEscapeTimeout{100};

// Turns the bytes a terminal sends into PC key codes, as the BIOS would give them: an ASCII or
// code page 437 character is its code, an extended key is 0 followed by its PC scan code.
//
// It understands the key sequences of the xterm family (modifier parameters included), tmux and
// screen, the Linux console and rxvt, all at once: no two of them send the same bytes for
// different keys, and a terminal often sends another family's sequences under its TERM name.
// Ctrl+C (byte 3) yields kKeyBreak; UTF-8 characters become their code page 437 byte, or
// kKeyRefused. Sequences it does not know (mouse reports, unknown keys) are dropped whole.
//
// The decoder is pure: it keeps only the bytes of an unfinished sequence. The caller owns the
// clock: when bytes are pending and nothing more arrives within escape_timeout(), it calls Expire.
class KeyDecoder {
 public:
  explicit KeyDecoder(std::chrono::milliseconds escape_timeout = kDefaultEscapeTimeout)
      : escape_timeout_(escape_timeout) {}

  // Decodes what can be decoded of the pending bytes followed by `bytes`; an unfinished
  // sequence at the end stays pending.
  std::vector<int> Feed(std::string_view bytes);
  // The rest of a sequence did not come in time: the pending bytes are taken as they stand (a
  // lone ESC is the Escape key, ESC and a character the Alt key with it).
  std::vector<int> Expire();
  // Forgets the pending bytes.
  void Reset() { pending_.clear(); }

  bool pending() const { return !pending_.empty(); }
  std::chrono::milliseconds escape_timeout() const { return escape_timeout_; }

 private:
  // Decodes one key at the start of pending_ into `codes`; returns the bytes it used, or 0 when
  // the key is unfinished (only while `complete` is false).
  std::size_t DecodeOne(bool complete, std::vector<int>& codes) const;

  std::chrono::milliseconds escape_timeout_;
  std::string pending_;
};

}  // namespace kesmor

#endif  // KESMOR_PLATFORM_KEY_DECODER_H_
