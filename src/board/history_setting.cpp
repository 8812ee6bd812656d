// KESMOR_HISTORY parsed: "0", "UNITS" or "UNITS,BYTES" with K, M or G, each within its most.
#include "board/history_setting.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "base/printable_name.h"

namespace kesmor {
namespace {

// Small enough that the casts to unsigned below lose nothing.
constexpr unsigned kMostUnits = 100000;
// At most 1 EiB: far above any disk, and no product overflows.
constexpr std::uint64_t kMostBytes = std::uint64_t{1} << 60;

// Digits alone, leading zeros allowed, as a number no larger than `most`; nullopt for anything
// else or anything larger.
std::optional<std::uint64_t> Digits(std::string_view text, std::uint64_t most) {
  // Refuses "5," and "5,K" too, whose byte count is empty once the comma and suffix are cut off.
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
    // Tests before multiplying, so value * 10 + digit neither wraps nor passes `most`: with
    // 100000, value 10000 takes a 0 (100000 / 10 = 10000) but not a 1 (99999 / 10 = 9999). `most`
    // must be at least 9, or the subtraction would wrap.
    if (value > (most - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

HistorySetting Refused(std::string_view value, std::string_view why) {
  return {std::nullopt, std::string("kesmor: ") + kHistoryVariable + " is " + PrintableName(value) +
                            ": " + std::string(why) + "\n"};
}

}  // namespace

HistorySetting ParseHistorySetting(const char* value) {
  if (value == nullptr || *value == '\0') return {kDefaultHistoryBounds, ""};
  const std::string_view text = value;
  constexpr std::string_view kForm =
      "it takes UNITS or UNITS,BYTES (K, M or G after BYTES), 0 for no history";
  const std::size_t comma = text.find(',');
  // Without a comma, substr(0, npos) is the whole text.
  const std::optional<std::uint64_t> units = Digits(text.substr(0, comma), kMostUnits);
  if (!units) return Refused(text, kForm);
  if (comma == std::string_view::npos) {
    if (*units == 0) return {HistoryBounds{}, ""};
    return {HistoryBounds{static_cast<unsigned>(*units), kDefaultHistoryBounds.bytes}, ""};
  }
  std::string_view bytes = text.substr(comma + 1);
  std::uint64_t scale = 1;
  // back() must not be called on an empty view.
  if (!bytes.empty()) {
    switch (bytes.back()) {
      case 'K':
        scale = std::uint64_t{1} << 10;
        break;
      case 'M':
        scale = std::uint64_t{1} << 20;
        break;
      case 'G':
        scale = std::uint64_t{1} << 30;
        break;
      default:
        break;
    }
    if (scale != 1) bytes.remove_suffix(1);
  }
  // The limit is divided by the scale, so the product below stays within kMostBytes: with G the
  // number may reach 2^30, and 2^30 * 2^30 = 2^60. "50,64M" gives 64 * 1048576 = 67108864 bytes.
  const std::optional<std::uint64_t> amount = Digits(bytes, kMostBytes / scale);
  if (!amount) return Refused(text, kForm);
  // Reached only with a comma present, so "0,5M" is refused here while "0" has already returned
  // above.
  if (*units == 0 || *amount == 0) {
    return Refused(text, "neither bound may be 0 (0 alone keeps no history)");
  }
  return {HistoryBounds{static_cast<unsigned>(*units), *amount * scale}, ""};
}

HistorySetting ReadHistorySetting() { return ParseHistorySetting(std::getenv(kHistoryVariable)); }

}  // namespace kesmor
