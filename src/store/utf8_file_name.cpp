// A code page 437 file name spelled in UTF-8.
#include "store/utf8_file_name.h"

#include <algorithm>

#include "base/cp437.h"

namespace kesmor {

// Maps each byte through code page 437 to UTF-8 once one of 128 or more is found; an empty name
// has none, so it gives nullopt.
std::optional<std::string> Utf8FileName(std::string_view cp437_name) {
  const bool ascii = std::all_of(cp437_name.begin(), cp437_name.end(),
                                 [](char c) { return static_cast<unsigned char>(c) < 128; });
  if (ascii) return std::nullopt;
  std::string utf8;
  for (char byte : cp437_name) AppendUtf8(Cp437ToUnicode(static_cast<uint8_t>(byte)), &utf8);
  return utf8;
}

}  // namespace kesmor
