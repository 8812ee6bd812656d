#ifndef KESMOR_CLI_OUTSIDE_TEXT_H_
#define KESMOR_CLI_OUTSIDE_TEXT_H_

#include <optional>
#include <string>
#include <string_view>

namespace kesmor {

// UTF-8 text from the command line as code page 437 bytes, as the keyboard turns typed characters
// into them. Nothing when the text is not UTF-8 or holds a character code page 437 lacks (control
// characters included).
std::optional<std::string> Utf8ToCp437(std::string_view text);

// Bytes from outside (a name as given, a path) made safe for a terminal: valid UTF-8 other than
// control characters passes; every other byte (C0 and C1 controls, DEL, a byte that is not
// UTF-8) and the backslash itself become \xHH, so nothing raw reaches the terminal.
std::string Escaped(std::string_view bytes);

}  // namespace kesmor

#endif  // KESMOR_CLI_OUTSIDE_TEXT_H_
