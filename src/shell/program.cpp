#include "shell/program.h"

namespace kesmor {

Program::Program(Platform platform_in, BoardDirectory board_in)
    : platform(std::move(platform_in)),
      board(std::move(board_in)),
      console(platform.screen, platform.display, platform.keyboard, platform.speaker,
              platform.clock),
      commands(board) {}

void SetCursorShape(Program& program, uint16_t shape) {
  program.platform.screen.set_cursor_shape(shape);
}

void SaveBulletinTable(Program& program) {
  // Inside a unit the save is one of its changes.
  WriteBulletinTable(program.board, program.table, program.data_file, &program.commands);
  program.data_changed = true;
}

}  // namespace kesmor
