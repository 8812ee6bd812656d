// UTF-8, Latin-1, Latin-9 and ASCII text from the command line turned into code page 437.
#include "cli/outside_text.h"

#include <cstdint>

#include "base/cp437.h"
#include "base/latin_charsets.h"

namespace kesmor {
namespace {

// Decodes the UTF-8 character at `at`: its code point and length, or nothing when the bytes there
// are not a well-formed character (overlong forms and surrogates included).
std::optional<std::pair<char32_t, std::size_t>> DecodeAt(std::string_view text, std::size_t at) {
  // Plain char may be signed, so without the cast a byte from 0x80 on could turn negative and pass
  // the one-byte test below.
  const auto lead = static_cast<uint8_t>(text[at]);
  if (lead < 0x80) return std::pair<char32_t, std::size_t>{lead, 1};
  std::size_t length = 0;
  char32_t code = 0;
  char32_t least = 0;
  // The high bits of the lead byte give the length and its low bits start the code. `least` is the
  // smallest code point that needs that length, kept for the overlong test at the end.
  if ((lead & 0xE0) == 0xC0) {
    length = 2, code = lead & 0x1F, least = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, code = lead & 0x0F, least = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, code = lead & 0x07, least = 0x10000;
  } else {
    // A continuation byte (0x80 to 0xBF) in lead position ends here, as does any byte from 0xF8
    // on.
    return std::nullopt;
  }
  // Must come before the loop: a character cut off by the end of the text would otherwise be read
  // past the view.
  if (at + length > text.size()) return std::nullopt;
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<uint8_t>(text[at + i]);
    if ((next & 0xC0) != 0x80) return std::nullopt;
    // Each continuation byte adds six bits. E2 82 AC starts as 2, becomes 0x82, then 0x20AC.
    code = (code << 6) | (next & 0x3F);
  }
  // C0 AF decodes to 0x2F, below its `least` of 0x80, so the overlong form is refused.
  if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return std::nullopt;
  return std::pair<char32_t, std::size_t>{code, length};
}

}  // namespace

std::optional<std::string> Utf8ToCp437(std::string_view text) {
  std::string bytes;
  // A decoded character is at least one byte long, so `at` always moves on. Empty text gives an
  // empty string, not a failure.
  for (std::size_t at = 0; at < text.size();) {
    const auto character = DecodeAt(text, at);
    if (!character) return std::nullopt;
    const std::optional<uint8_t> byte = UnicodeToCp437(character->first);
    if (!byte) return std::nullopt;
    bytes.push_back(static_cast<char>(*byte));
    at += character->second;
  }
  return bytes;
}

TextFault LocaleTextToCp437(std::string_view text, Charset charset, std::string* cp437) {
  cp437->clear();
  if (charset == Charset::kUtf8) {
    std::optional<std::string> bytes = Utf8ToCp437(text);
    // The same characters, decoded alone, tell a malformed text from a lacking character.
    for (std::size_t at = 0; !bytes && at < text.size();) {
      const auto character = DecodeAt(text, at);
      if (!character) return TextFault::kNotInCharset;
      at += character->second;
    }
    // The scan above has decoded the whole text by now, so the failure came from the code page
    // lookup. A malformed byte anywhere therefore wins over a lacking character, even one that
    // stands before it.
    if (!bytes) return TextFault::kNotInCodePage437;
    *cp437 = std::move(*bytes);
    return TextFault::kNone;
  }
  for (char c : text) {
    const auto byte = static_cast<uint8_t>(c);
    std::optional<uint8_t> stored;
    switch (charset) {
      case Charset::kLatin1:
      case Charset::kLatin9:
        stored = UnicodeToCp437(LatinToUnicode(
            byte, charset == Charset::kLatin1 ? LatinCharset::kLatin1 : LatinCharset::kLatin9));
        break;
      case Charset::kAscii:
        // Tested before the lookup, which would take the byte for the code point of the same
        // number: 0xE9 would pass as U+00E9.
        if (byte >= 0x80) return TextFault::kNotInCharset;
        stored = UnicodeToCp437(byte);
        break;
      case Charset::kCp437:
        // Control bytes leave `stored` empty and so end in the fault below; bytes from 0x80 on
        // pass unchanged.
        if (byte >= 0x20 && byte != 0x7F) stored = byte;
        break;
      case Charset::kUtf8:
        break;
    }
    if (!stored) return TextFault::kNotInCodePage437;
    cp437->push_back(static_cast<char>(*stored));
  }
  return TextFault::kNone;
}

std::string_view CharsetName(Charset charset) {
  switch (charset) {
    case Charset::kUtf8:
      return "UTF-8";
    case Charset::kCp437:
      return "code page 437";
    case Charset::kAscii:
      return "ASCII";
    case Charset::kLatin1:
      return "ISO-8859-1";
    case Charset::kLatin9:
      return "ISO-8859-15";
  }
  return "";
}

}  // namespace kesmor
