// A code page 437 file name as a Linux tool would have spelled it, in UTF-8.
#ifndef KESMOR_STORE_UTF8_FILE_NAME_H_
#define KESMOR_STORE_UTF8_FILE_NAME_H_

#include <optional>
#include <string>
#include <string_view>

namespace kesmor {

// How a Linux tool would have spelled a file name that the operator typed as code page 437 bytes:
// the same characters in UTF-8 ("N\x90WS.TXT" is "NÉWS.TXT"). Nothing for a name of plain ASCII,
// which both spell alike.
std::optional<std::string> Utf8FileName(std::string_view cp437_name);

}  // namespace kesmor

#endif  // KESMOR_STORE_UTF8_FILE_NAME_H_
