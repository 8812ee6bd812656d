#include "screen/video.h"

#include "shell/program.h"

namespace kesmor {

void DetectVideo(Program& program) {
  program.video.initial_cursor_shape = program.platform.facts.cursor_shape;
}

}  // namespace kesmor
