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

}  // namespace kesmor

#endif  // KESMOR_CLI_OUTSIDE_TEXT_H_
