// Latin-1 and Latin-9 to Unicode and back: Latin-9's eight bytes of its own.
#include "base/latin_charsets.h"

namespace kesmor {
namespace {

// The bytes where Latin-9 differs from Latin-1, and what they stand for there.
struct Replaced {
  uint8_t byte;
  char32_t latin9;
};
constexpr Replaced kLatin9[] = {{0xA4, 0x20AC}, {0xA6, 0x0160}, {0xA8, 0x0161}, {0xB4, 0x017D},
                                {0xB8, 0x017E}, {0xBC, 0x0152}, {0xBD, 0x0153}, {0xBE, 0x0178}};

}  // namespace

char32_t LatinToUnicode(uint8_t byte, LatinCharset charset) {
  if (charset == LatinCharset::kLatin9) {
    for (const Replaced& replaced : kLatin9) {
      if (replaced.byte == byte) return replaced.latin9;
    }
  }
  return byte;
}

std::optional<uint8_t> UnicodeToLatin(char32_t character, LatinCharset charset) {
  if (charset == LatinCharset::kLatin9) {
    for (const Replaced& replaced : kLatin9) {
      if (replaced.latin9 == character) return replaced.byte;
      // U+00A4 lost its byte to the euro sign in Latin-9; without this test it would fall through
      // and return A4, which reads back as the euro.
      if (replaced.byte == character) return std::nullopt;
    }
  }
  if (character > 0xFF) return std::nullopt;
  return static_cast<uint8_t>(character);
}

}  // namespace kesmor
