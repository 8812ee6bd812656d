// Feeds arbitrary terminal bytes, in arbitrary pieces, to the key decoder: every code it gives is
// a key code (0 to 255), the break or a refusal; an extended key's 0 is always followed by its
// scan code; nothing stays pending after an expiry.
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "platform/key_decoder.h"

namespace {

void CheckCodes(const std::vector<int>& codes, bool& after_zero) {
  for (int code : codes) {
    if (code != kesmor::kKeyBreak && code != kesmor::kKeyRefused && (code < 0 || code > 255)) {
      std::abort();
    }
    if (after_zero && (code < 0 || code > 255)) std::abort();
    after_zero = !after_zero && code == 0;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kesmor::KeyDecoder decoder;
  bool after_zero = false;
  std::size_t at = 0;
  while (at < size) {
    // The first byte of each piece says how long the piece is and whether the ESC timeout runs
    // out after it.
    std::size_t length = std::min<std::size_t>(size - at - 1, data[at] & 0x0F);
    bool expire = (data[at] & 0x80) != 0;
    std::string_view piece(reinterpret_cast<const char*>(data + at + 1), length);
    at += 1 + length;
    CheckCodes(decoder.Feed(piece), after_zero);
    if (expire) CheckCodes(decoder.Expire(), after_zero);
  }
  CheckCodes(decoder.Expire(), after_zero);
  if (decoder.pending() || after_zero) std::abort();
  return 0;
}
