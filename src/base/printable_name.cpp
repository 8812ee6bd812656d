// A name from outside escaped for the terminal the locale describes: UTF-8, Latin or ASCII.
#include "base/printable_name.h"

#include <langinfo.h>
#include <pwd.h>

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kesmor {
namespace {

bool IsContinuation(uint8_t byte) { return (byte & 0xC0) == 0x80; }

// The length of the valid UTF-8 sequence at `at` and its character; 0 when the bytes there are
// not one (a stray continuation, an overlong form, a surrogate, beyond U+10FFFF, cut short).
std::size_t Utf8Sequence(std::string_view bytes, std::size_t at, char32_t* character) {
  const auto byte = [&](std::size_t i) { return static_cast<uint8_t>(bytes[at + i]); };
  const uint8_t lead = byte(0);
  std::size_t length = 0;
  uint8_t low = 0x80;  // the range of the second byte, which rules out the overlong forms
  uint8_t high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;  // U+D800 to U+DFFF are surrogates, never characters
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (bytes.size() - at < length) return 0;
  if (byte(1) < low || byte(1) > high) return 0;
  char32_t value = lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    if (!IsContinuation(byte(i))) return 0;
    value = (value << 6) | (byte(i) & 0x3F);
  }
  *character = value;
  return length;
}

// Characters a terminal acts on or that change how the text around them reads: C1 controls,
// the bidirectional marks, embeddings, overrides and isolates, and the line and paragraph
// separators.
bool IsFormatting(char32_t c) {
  return (c >= 0x80 && c <= 0x9F) || c == 0x200E || c == 0x200F || (c >= 0x2028 && c <= 0x202E) ||
         (c >= 0x2066 && c <= 0x2069);
}

void AppendEscaped(uint8_t byte, std::string* out) {
  constexpr char kHex[] = "0123456789abcdef";
  out->append("\\x");
  out->push_back(kHex[byte >> 4]);
  out->push_back(kHex[byte & 0x0F]);
}

// The locale's codeset in capitals without its punctuation ("UTF8", "ISO88591").
std::string LocaleCodeset() {
  std::string name;
  for (const char* c = nl_langinfo(CODESET); c != nullptr && *c != '\0'; ++c) {
    const auto byte = static_cast<unsigned char>(*c);
    if (std::isalnum(byte)) name.push_back(static_cast<char>(std::toupper(byte)));
  }
  return name;
}

// PrintableName for a Latin-1 or Latin-9 terminal, whose bytes A0 to FF are all letters and
// signs: kept as they are, 80 to 9F (C1 controls there) escaped.
std::string PrintableLatin(std::string_view bytes) {
  std::string text;
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    const auto byte = static_cast<uint8_t>(bytes[at]);
    if (byte >= 0xA0) {
      text.push_back(static_cast<char>(byte));
    } else {
      text += PrintableName(bytes.substr(at, 1), false);
    }
  }
  return text;
}

}  // namespace

std::string PrintableName(std::string_view bytes, bool utf8) {
  std::string text;
  text.reserve(bytes.size());
  for (std::size_t at = 0; at < bytes.size();) {
    const auto byte = static_cast<uint8_t>(bytes[at]);
    if (byte == '\\') {
      text.append("\\\\");
      ++at;
      continue;
    }
    if (byte >= 0x20 && byte < 0x7F) {
      text.push_back(static_cast<char>(byte));
      ++at;
      continue;
    }
    char32_t character = 0;
    const std::size_t length = byte >= 0x80 && utf8 ? Utf8Sequence(bytes, at, &character) : 0;
    if (length == 0 || IsFormatting(character)) {
      // A sequence that may not be shown is escaped whole; a byte that begins none alone.
      const std::size_t end = at + (length == 0 ? 1 : length);
      for (; at < end; ++at) AppendEscaped(static_cast<uint8_t>(bytes[at]), &text);
      continue;
    }
    text.append(bytes.substr(at, length));
    at += length;
  }
  return text;
}

std::string PrintableName(std::string_view bytes) {
  const std::string codeset = LocaleCodeset();
  if (codeset == "ISO88591" || codeset == "ISO885915") return PrintableLatin(bytes);
  return PrintableName(bytes, codeset == "UTF8");
}

std::string PrintableUserName(uid_t user) {
  passwd entry{};
  passwd* found = nullptr;
  std::vector<char> buffer(16384);
  if (::getpwuid_r(user, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr) {
    return PrintableName(found->pw_name);
  }
  return std::to_string(user);
}

}  // namespace kesmor
