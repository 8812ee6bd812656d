#include "screen/window_stack.h"

#include "shell/program.h"

namespace kesmor {

void WindowsStartup(Program& program) {
  SetCursorShape(program, program.video.initial_cursor_shape);
}

void InitWindows(Program& program, uint16_t attribute, bool clear) {
  Console& console = program.console;
  console.SetViewport(1, 1, program.platform.screen.columns(), program.platform.screen.rows());
  console.set_text_attribute(static_cast<uint8_t>(attribute));
  if (clear) console.ClearScreen();
}

}  // namespace kesmor
