#include "operations/program.h"

#include "panel/status_line.h"

namespace kesmor {

Program::Program(Platform platform_in, BoardDirectory board_in)
    : platform(std::move(platform_in)),
      board(std::move(board_in)),
      console(platform.screen, platform.display, platform.keyboard, platform.speaker,
              platform.clock),
      screen(platform.screen, console, platform.facts),
      commands(board),
      progress(platform.screen, platform.display, platform.keyboard, platform.clock, kStatusLine) {
  commands.set_progress(&progress);
}

void SaveBulletinTable(Program& program) {
  // Inside a unit the save is one of its changes.
  WriteBulletinTable(program.board, program.table, program.data_file, &program.commands);
  program.data_changed = true;
}

}  // namespace kesmor
