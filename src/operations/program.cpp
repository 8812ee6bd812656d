#include "operations/program.h"

#include "panel/status_line.h"

namespace kesmor {

Program::Program(Platform platform_in, BoardDirectory board_in, HistoryBounds history)
    : platform(std::move(platform_in)),
      session(std::move(board_in), history),
      board(session.board),
      lock(session.lock),
      config(session.config),
      table(session.table),
      data_changed(session.data_changed),
      data_file(session.data_file),
      work(session.work),
      console(platform.screen, platform.display, platform.keyboard, platform.speaker,
              platform.clock),
      screen(platform.screen, console, platform.facts),
      progress(platform.screen, platform.display, platform.keyboard, platform.clock, kStatusLine) {
  work.set_progress(&progress);
}

}  // namespace kesmor
