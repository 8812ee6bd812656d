#ifndef KESMOR_TESTS_SUPPORT_PRINTABLE_H_
#define KESMOR_TESTS_SUPPORT_PRINTABLE_H_

#include <cstdio>
#include <string>
#include <string_view>

namespace kesmor::testing {

// Bytes as one line of readable text for test names and failure messages: printable ASCII as it
// is, CR and LF as \r and \n, other bytes as \xHH; cut after `limit` bytes with "...".
inline std::string Printable(std::string_view bytes, std::size_t limit = 24) {
  std::string text;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i == limit) return text + "...";
    auto byte = static_cast<unsigned char>(bytes[i]);
    if (byte == '\r') {
      text += "\\r";
    } else if (byte == '\n') {
      text += "\\n";
    } else if (byte < 0x20 || byte >= 0x7F || byte == '\\') {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", byte);
      text += hex;
    } else {
      text += static_cast<char>(byte);
    }
  }
  return text;
}

}  // namespace kesmor::testing

#endif  // KESMOR_TESTS_SUPPORT_PRINTABLE_H_
