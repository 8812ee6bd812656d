// The program's parts made, the board work's progress shown on its status line.
#include "operations/program.h"

#include "panel/status_line.h"

namespace kesmor {

Program::Program(Platform platform_in, BoardDirectory board_in, HistoryBounds history)
    : platform(std::move(platform_in)),
      session(std::move(board_in), history),
      console(platform.screen, platform.display, platform.keyboard, platform.speaker,
              platform.clock),
      screen(platform.screen, console, platform.facts),
      progress(platform.screen, platform.display, platform.keyboard, platform.clock, kStatusLine) {
  session.work.set_progress(&progress);
}

}  // namespace kesmor
