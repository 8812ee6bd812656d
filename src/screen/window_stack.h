#ifndef KESMOR_SCREEN_WINDOW_STACK_H_
#define KESMOR_SCREEN_WINDOW_STACK_H_

#include <cstdint>

namespace kesmor {

struct Program;

// The stack of framed windows over the screen.
struct WindowStack {};

// Start-up initialisation of the stack: the operator's cursor shape is put back.
void WindowsStartup(Program& program);

// Makes the whole screen the base window in the attribute, blanking it when `clear` is set; the
// console then writes in that attribute over the full screen.
void InitWindows(Program& program, uint16_t attribute, bool clear);

}  // namespace kesmor

#endif  // KESMOR_SCREEN_WINDOW_STACK_H_
