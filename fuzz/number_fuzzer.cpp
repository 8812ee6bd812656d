// Types arbitrary keys into a numeric field at an arbitrary position: the field ends only with a
// whole number within -32768 to 32767 (the sanitizers catch a conversion out of range) or with
// the keyboard break once the keys run out, and nothing is written outside the field's row.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "base/program_end.h"
#include "input/read_number.h"
#include "platform/console.h"

namespace {

class NoDisplay : public kesmor::Display {
 public:
  void Present(const kesmor::ScreenMemory&) override {}
};

class Silent : public kesmor::Speaker, public kesmor::Clock {
 public:
  void Sound(int) override {}
  void NoSound() override {}
  void Delay(int) override {}
};

// The fuzzer's bytes as key codes; the break once they run out.
class FuzzKeys : public kesmor::Keyboard {
 public:
  explicit FuzzKeys(FuzzedDataProvider& in) : in_(in) {}
  int ReadKey() override {
    if (in_.remaining_bytes() == 0) return kesmor::kKeyBreak;
    return in_.ConsumeIntegral<uint8_t>();
  }
  bool KeyAvailable() override { return in_.remaining_bytes() > 0; }
  bool BreakPending() override { return false; }
  void DiscardTypeahead() override {}

 private:
  FuzzedDataProvider& in_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const int column = in.ConsumeIntegralInRange(1, 80);
  // A refusal ends with a line end, one row below the field or two when the blanking reached the
  // right edge: the field keeps two rows below it, as the status line does.
  const int row = in.ConsumeIntegralInRange(1, 23);
  kesmor::ScreenMemory screen;
  screen.Fill('#', 0x07);
  NoDisplay display;
  Silent silent;
  FuzzKeys keys(in);
  kesmor::Console console(screen, display, keys, silent, silent);
  try {
    const int value = kesmor::ReadNumber(console, column, row);
    if (value < -32768 || value > 32767) std::abort();
  } catch (const kesmor::ProgramEnd& end) {
    if (end.status != 255) std::abort();
  }
  for (int r = 1; r <= screen.rows(); ++r) {
    if (r == row) continue;
    for (int c = 1; c <= screen.columns(); ++c) {
      if (screen.character(r, c) != '#') {
        std::fprintf(stderr, "row %d column %d changed (field at %d, %d)\n", r, c, column, row);
        std::abort();
      }
    }
  }
  return 0;
}
