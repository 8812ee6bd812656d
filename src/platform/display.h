// The display: the screen memory shown to the operator, only the changes sent.
#ifndef KESMOR_PLATFORM_DISPLAY_H_
#define KESMOR_PLATFORM_DISPLAY_H_

#include "platform/screen_memory.h"

namespace kesmor {

// Shows the screen memory to the operator. Present brings the visible page, the cursor position and
// the cursor shape up to date, sending only what changed since the last call. It never fails: a
// display that cannot be written to (a hung-up terminal) simply shows nothing.
class Display {
 public:
  virtual ~Display() = default;
  virtual void Present(const ScreenMemory& screen) = 0;
};

}  // namespace kesmor

#endif  // KESMOR_PLATFORM_DISPLAY_H_
