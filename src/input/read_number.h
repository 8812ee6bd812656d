// Number input in a field of the screen: what the operator types, and the whole number it gives.
#ifndef KESMOR_INPUT_READ_NUMBER_H_
#define KESMOR_INPUT_READ_NUMBER_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace kesmor {

class Console;

// Taken in place of an empty entry; it rounds to -10000.
inline constexpr std::string_view kEmptyEntryText = "-9999.99999";

// What the operator typed into a numeric field and its value.
struct NumericText {
  double value = 0;
  std::string text;  // as entered, commas kept; kEmptyEntryText for an empty entry
};

// The value of an entry's text once its commas are removed: an optional sign, digits, and
// optionally a point and digits (5. and .5 are numbers). Any other text is 0.
double NumericValue(std::string_view text);

// Reads an entry at the field (column, row from 1) until every character is one of "+,-." and
// the digits; a refused entry gives the refusal signal over its length and is read again.
NumericText ReadNumericText(Console& console, int column, int row);

// Reads a whole number at the field: an entry from -32768 to 32767, rounded to the nearest
// integer, halves to even. A value outside the bounds gives the refusal signal and is read again;
// nothing the operator types ends the field otherwise. An empty entry gives -10000.
int16_t ReadNumber(Console& console, int column, int row);

}  // namespace kesmor

#endif  // KESMOR_INPUT_READ_NUMBER_H_
