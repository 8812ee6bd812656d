// Any bytes as a description given on the command line: either refused, or code page 437 of one
// byte a character whose glyphs spell exactly the bytes given, none of them a control byte.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/cp437.h"
#include "cli/outside_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::optional<std::string> bytes = kesmor::Utf8ToCp437(text);
  if (!bytes) return 0;
  std::string back;
  for (char byte : *bytes) {
    const auto b = static_cast<uint8_t>(byte);
    if (b < 0x20 || b == 0x7F) std::abort();
    kesmor::AppendUtf8(kesmor::Cp437ToUnicode(b), &back);
  }
  if (back != text) std::abort();
  return 0;
}
