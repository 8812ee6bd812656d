// The refusal tone sounded, and a field's refusal signal shown.
#include "input/refusal_tone.h"

#include "platform/console.h"

namespace kesmor {
namespace {

constexpr int kToneHertz = 100;
constexpr int kToneMilliseconds = 150;

}  // namespace

void SoundRefusalTone(Console& console) {
  console.Sound(kToneHertz);
  console.Delay(kToneMilliseconds);
  console.NoSound();
}

void SignalRefusal(Console& console, int column, int row, std::size_t length) {
  console.Sound(kToneHertz);
  const int right = console.viewport_right() - console.viewport_left() + 1;
  for (std::size_t i = 0; i < length; ++i) {
    const int at = column + static_cast<int>(i);
    // The field never leaves its row, so there is nothing typed past the right edge to blank.
    if (at > right) break;
    console.GotoXY(at, row);
    console.Write(" ");
  }
  console.Delay(kToneMilliseconds);
  console.NoSound();
  console.WriteLine();
}

}  // namespace kesmor
