// What the direct video layer and the window stack work on, handed down by the program.
#ifndef KESMOR_SCREEN_SCREEN_CONTEXT_H_
#define KESMOR_SCREEN_SCREEN_CONTEXT_H_

#include "platform/console.h"
#include "platform/platform_facts.h"
#include "platform/screen_memory.h"
#include "screen/video.h"
#include "screen/window_stack.h"

namespace kesmor {

// What the direct video layer and the window stack work on: the screen memory they write into, the
// console that follows the current window, the facts the video detection reads, and their own
// state. The program owns it and hands it down; nothing here reaches above the screen.
struct ScreenContext {
  ScreenContext(ScreenMemory& memory_in, Console& console_in, const PlatformFacts& facts_in)
      : memory(memory_in), console(console_in), facts(facts_in) {}

  ScreenMemory& memory;
  Console& console;
  const PlatformFacts& facts;
  VideoState video;
  WindowStack windows;
};

}  // namespace kesmor

#endif  // KESMOR_SCREEN_SCREEN_CONTEXT_H_
