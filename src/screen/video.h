#ifndef KESMOR_SCREEN_VIDEO_H_
#define KESMOR_SCREEN_VIDEO_H_

#include <cstdint>

namespace kesmor {

struct Program;

// What the video detection found and where direct writes go now.
struct VideoState {
  uint16_t initial_cursor_shape = 0x0607;
};

// Fills program.video from the platform facts; takes InitialCursorShape.
void DetectVideo(Program& program);

}  // namespace kesmor

#endif  // KESMOR_SCREEN_VIDEO_H_
