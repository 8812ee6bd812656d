// Feeds arbitrary bulletin bytes to the filter `kesmor show` writes through: whatever the file
// holds, the output must carry no control but CR, LF, TAB, BS and the ESC of a colour, cursor
// or erase sequence; no OSC, DCS or other string; no C1 control; only valid UTF-8 in UTF-8, only
// ASCII in ASCII. Fed in two pieces it must give what it gives fed whole.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "cli/bulletin_view.h"

namespace {

// The length of the UTF-8 character at `at` and its code point; 0 when the bytes are not valid.
std::size_t DecodeUtf8(std::string_view bytes, std::size_t at, char32_t* code) {
  const auto lead = static_cast<unsigned char>(bytes[at]);
  std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
  if (length == 0 || lead > 0xF4 || at + length > bytes.size()) return 0;
  *code = length == 1 ? lead : lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(bytes[at + i]);
    if ((next & 0xC0) != 0x80) return 0;
    *code = (*code << 6) | (next & 0x3F);
  }
  return length;
}

// The length of the sequence starting with ESC at `at`, when it is one the filter may pass.
std::size_t PassedSequence(std::string_view bytes, std::size_t at) {
  if (at + 2 >= bytes.size() || bytes[at + 1] != '[') return 0;
  std::size_t end = at + 2;
  while (end < bytes.size() && ((bytes[end] >= '0' && bytes[end] <= '9') || bytes[end] == ';')) {
    ++end;
  }
  if (end == bytes.size() ||
      std::string_view("mABCDHfJKsu").find(bytes[end]) == std::string::npos) {
    return 0;
  }
  return end + 1 - at;
}

void CheckShown(std::string_view shown, kesmor::Charset charset) {
  for (std::size_t at = 0; at < shown.size();) {
    const auto byte = static_cast<unsigned char>(shown[at]);
    if (byte == 0x1B) {
      const std::size_t length = PassedSequence(shown, at);
      if (length == 0) std::abort();
      at += length;
      continue;
    }
    char32_t code = byte;
    std::size_t length = 1;
    if (charset == kesmor::Charset::kUtf8) {
      length = DecodeUtf8(shown, at, &code);
      if (length == 0) std::abort();
    } else if (charset == kesmor::Charset::kAscii && byte >= 0x80) {
      std::abort();
    }
    const bool line_control = code == '\r' || code == '\n' || code == '\t' || code == '\b';
    if ((code < 0x20 && !line_control) || (code >= 0x7F && code <= 0x9F)) std::abort();
    at += length;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const kesmor::Charset charset = data[0] % 3 == 0   ? kesmor::Charset::kUtf8
                                  : data[0] % 3 == 1 ? kesmor::Charset::kAscii
                                                     : kesmor::Charset::kCp437;
  const std::string_view stored(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::string shown = kesmor::FilterBulletin(stored, charset);
  CheckShown(shown, charset);

  const std::size_t split = stored.empty() ? 0 : data[0] % (stored.size() + 1);
  kesmor::BulletinFilter filter(charset);
  std::string pieces;
  filter.Feed(stored.substr(0, split), &pieces);
  filter.Feed(stored.substr(split), &pieces);
  if (pieces != shown) std::abort();
  return 0;
}
