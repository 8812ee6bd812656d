// A name from outside made safe to show on a terminal, and a user's printable name.
#ifndef KESMOR_BASE_PRINTABLE_NAME_H_
#define KESMOR_BASE_PRINTABLE_NAME_H_

#include <sys/types.h>

#include <string>
#include <string_view>

namespace kesmor {

// A name from outside (a file name, a path, a setting) as text that is safe to send to a terminal:
// printable ASCII as it is, and with `utf8` every valid UTF-8 sequence of a printable character as
// it is too. Every other byte becomes \xHH: control bytes (00-1F, 7F), C1 controls (80-9F, raw or
// UTF-8 encoded), bidirectional formatting and line separators, bytes of invalid UTF-8, and with
// `utf8` false every byte from 80 on. A backslash becomes \\, so the text reads back unambiguously.
std::string PrintableName(std::string_view bytes, bool utf8);

// PrintableName for the terminal the current locale describes: UTF-8 is kept only when the
// locale's character type is UTF-8; in an ISO-8859-1 or ISO-8859-15 locale the bytes A0 to FF,
// its letters and signs, are kept as they are.
std::string PrintableName(std::string_view bytes);

// A user's name from the user database as PrintableName shows it; the user's number when it has
// none.
std::string PrintableUserName(uid_t user);

}  // namespace kesmor

#endif  // KESMOR_BASE_PRINTABLE_NAME_H_
