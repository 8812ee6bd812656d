#include "cli/outside_text.h"

#include <cstdint>

#include "base/cp437.h"

namespace kesmor {
namespace {

// Decodes the UTF-8 character at `at`: its code point and length, or nothing when the bytes there
// are not a well-formed character (overlong forms and surrogates included).
std::optional<std::pair<char32_t, std::size_t>> DecodeAt(std::string_view text, std::size_t at) {
  const auto lead = static_cast<uint8_t>(text[at]);
  if (lead < 0x80) return std::pair<char32_t, std::size_t>{lead, 1};
  std::size_t length = 0;
  char32_t code = 0;
  char32_t least = 0;
  if ((lead & 0xE0) == 0xC0) {
    length = 2, code = lead & 0x1F, least = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, code = lead & 0x0F, least = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, code = lead & 0x07, least = 0x10000;
  } else {
    return std::nullopt;
  }
  if (at + length > text.size()) return std::nullopt;
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<uint8_t>(text[at + i]);
    if ((next & 0xC0) != 0x80) return std::nullopt;
    code = (code << 6) | (next & 0x3F);
  }
  if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return std::nullopt;
  return std::pair<char32_t, std::size_t>{code, length};
}

}  // namespace

std::optional<std::string> Utf8ToCp437(std::string_view text) {
  std::string bytes;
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

}  // namespace kesmor
