// A numeric field read key by key, its text's value, and the number rounded within bounds.
#include "input/read_number.h"

#include <charconv>
#include <cmath>

#include "input/refusal_tone.h"
#include "platform/console.h"

namespace kesmor {
namespace {

// This is a set of characters, not a grammar: "1-2" passes ReadNumericText and then counts as 0 in
// NumericValue.
constexpr std::string_view kNumberCharacters = "+,-.0123456789";
constexpr double kLowerBound = -32768;
constexpr double kUpperBound = 32767;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

double NumericValue(std::string_view text) {
  std::size_t at = 0;
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
    negative = text[at] == '-';
    ++at;
  }
  std::string whole;
  while (at < text.size() && IsDigit(text[at])) whole.push_back(text[at++]);
  std::string fraction;
  if (at < text.size() && text[at] == '.') {
    ++at;
    while (at < text.size() && IsDigit(text[at])) fraction.push_back(text[at++]);
  }
  // Anything left over, as in "5-3", or no digit at all, as in "-" or ".", makes the whole text 0.
  if (at != text.size() || (whole.empty() && fraction.empty())) return 0;
  // Both sides of the point are filled in, so "5." is parsed as "5.0" and ".5" as "0.5". The sign
  // stays out, as from_chars takes no leading plus.
  const std::string number =
      (whole.empty() ? "0" : whole) + "." + (fraction.empty() ? "0" : fraction);
  double value = 0;
  std::from_chars(number.data(), number.data() + number.size(), value);
  return negative ? -value : value;
}

NumericText ReadNumericText(Console& console, int column, int row) {
  for (;;) {
    console.GotoXY(column, row);
    NumericText entry;
    entry.text = console.ReadLine();
    // Put in before the checks, so an empty entry takes the same path as a typed one and is never
    // refused.
    if (entry.text.empty()) entry.text = kEmptyEntryText;
    if (entry.text.find_first_not_of(kNumberCharacters) != std::string::npos) {
      SignalRefusal(console, column, row, entry.text.size());
      continue;
    }
    // Only this copy loses its commas. Their places are not checked: "1,2,3" gives 123, and a lone
    // comma leaves no digits and gives 0.
    std::string digits;
    for (char c : entry.text) {
      if (c != ',') digits.push_back(c);
    }
    entry.value = NumericValue(digits);
    return entry;
  }
}

int16_t ReadNumber(Console& console, int column, int row) {
  for (;;) {
    NumericText entry = ReadNumericText(console, column, row);
    // Tested before rounding, so the cast to int16_t always fits; 32767.4 is refused although it
    // would round to 32767.
    if (entry.value < kLowerBound || entry.value > kUpperBound) {
      SignalRefusal(console, column, row, entry.text.size());
      continue;
    }
    // The default rounding mode takes a halfway value to the even neighbour.
    return static_cast<int16_t>(std::nearbyint(entry.value));
  }
}

}  // namespace kesmor
