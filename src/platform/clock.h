// The clock: delays and the time in milliseconds, the real one and the headless one.
#ifndef KESMOR_PLATFORM_CLOCK_H_
#define KESMOR_PLATFORM_CLOCK_H_

#include <chrono>
#include <cstdint>

namespace kesmor {

// Delays in milliseconds, and the time in milliseconds. The real clock sleeps and reads the
// steady clock; the headless one only records, its time moving with the delays it records.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual void Delay(int milliseconds) = 0;
  // A time that only moves on, in milliseconds from any start.
  virtual std::int64_t Now() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }
};

}  // namespace kesmor

#endif  // KESMOR_PLATFORM_CLOCK_H_
