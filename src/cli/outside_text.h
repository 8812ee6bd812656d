// Text from the command line, in the locale's charset, as code page 437 bytes.
#ifndef KESMOR_CLI_OUTSIDE_TEXT_H_
#define KESMOR_CLI_OUTSIDE_TEXT_H_

#include <optional>
#include <string>
#include <string_view>

#include "platform/terminal_codes.h"

namespace kesmor {

// UTF-8 text from the command line as code page 437 bytes, as the keyboard turns typed characters
// into them. Nothing when the text is not UTF-8 or holds a character code page 437 lacks (control
// characters included).
std::optional<std::string> Utf8ToCp437(std::string_view text);

// Why text from the command line cannot be stored: it is not text of its charset at all, or it
// holds a character code page 437 lacks.
enum class TextFault { kNone, kNotInCharset, kNotInCodePage437 };

// Text from the command line in the locale's charset as code page 437 bytes, in `cp437`: UTF-8
// as Utf8ToCp437 reads it; Latin-1 and Latin-9 a character a byte; ASCII (the C and POSIX
// locales), where a byte from 80 on is no text; code page 437 as its bytes. Control characters
// are refused as characters code page 437 lacks. On a fault `cp437` is left as it may be.
TextFault LocaleTextToCp437(std::string_view text, Charset charset, std::string* cp437);

// The charset's name as messages give it: "UTF-8", "ISO-8859-1", "ISO-8859-15", "ASCII",
// "code page 437".
std::string_view CharsetName(Charset charset);

}  // namespace kesmor

#endif  // KESMOR_CLI_OUTSIDE_TEXT_H_
