// Latin-1 and Latin-9, the 8-bit charsets a locale may name, to Unicode and back.
#ifndef KESMOR_BASE_LATIN_CHARSETS_H_
#define KESMOR_BASE_LATIN_CHARSETS_H_

#include <cstdint>
#include <optional>

namespace kesmor {

// The two Western European 8-bit charsets a locale names: ISO-8859-1 (Latin-1) and ISO-8859-15
// (Latin-9, Latin-1 with the euro sign, Š š Ž ž Œ œ Ÿ in place of eight of its signs).
enum class LatinCharset { kLatin1, kLatin9 };

// The Unicode character a byte of the charset stands for. Every byte stands for one: 00-1F and
// 7F-9F for control characters.
char32_t LatinToUnicode(uint8_t byte, LatinCharset charset);

// The byte of the charset that stands for the character, or nothing when the charset lacks it.
std::optional<uint8_t> UnicodeToLatin(char32_t character, LatinCharset charset);

}  // namespace kesmor

#endif  // KESMOR_BASE_LATIN_CHARSETS_H_
