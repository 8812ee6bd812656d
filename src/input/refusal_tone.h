// The refusal tone, and a field's refusal signal: the tone, the field blanked.
#ifndef KESMOR_INPUT_REFUSAL_TONE_H_
#define KESMOR_INPUT_REFUSAL_TONE_H_

#include <cstddef>

namespace kesmor {

class Console;

// The refusal tone: 100 Hz for 150 ms.
void SoundRefusalTone(Console& console);

// The refusal signal of a field: the tone starts, the `length` cells of the field from (column,
// row) are blanked (cells past the right edge are not there to blank), the tone stops after
// 150 ms, then a line end.
void SignalRefusal(Console& console, int column, int row, std::size_t length);

}  // namespace kesmor

#endif  // KESMOR_INPUT_REFUSAL_TONE_H_
