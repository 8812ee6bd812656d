#ifndef KESMOR_PLATFORM_CLOCK_H_
#define KESMOR_PLATFORM_CLOCK_H_

namespace kesmor {

// Delays in milliseconds. The real clock sleeps; the headless one only records.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual void Delay(int milliseconds) = 0;
};

}  // namespace kesmor

#endif  // KESMOR_PLATFORM_CLOCK_H_
