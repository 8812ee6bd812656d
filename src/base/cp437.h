// Code page 437 to Unicode and back, the ASCII stand-ins for its bytes, and UTF-8 out.
#ifndef KESMOR_BASE_CP437_H_
#define KESMOR_BASE_CP437_H_

#include <cstdint>
#include <optional>
#include <string>

namespace kesmor {

// The Unicode character a code page 437 byte shows as on a PC screen. Control bytes (0 to 31, 127)
// map to their screen glyphs (smileys, arrows, the house), never to control characters.
char32_t Cp437ToUnicode(uint8_t byte);

// The nearest plain ASCII stand-in for a byte, for terminals that can show neither UTF-8 nor code
// page 437: box drawing becomes + - |, shades and blocks become #, other non-ASCII bytes '?'.
char Cp437ToAscii(uint8_t byte);

// The code page 437 byte that shows the character, or nothing when code page 437 lacks it.
// Printable ASCII maps to itself.
std::optional<uint8_t> UnicodeToCp437(char32_t character);

// Appends one character as UTF-8.
void AppendUtf8(char32_t character, std::string* out);

}  // namespace kesmor

#endif  // KESMOR_BASE_CP437_H_
