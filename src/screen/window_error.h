// The window stack's errors: their messages, the heap check, and the halt they end in.
#ifndef KESMOR_SCREEN_WINDOW_ERROR_H_
#define KESMOR_SCREEN_WINDOW_ERROR_H_

#include <cstddef>
#include <string>

namespace kesmor {

struct ScreenContext;

// The window stack's error codes that this program can raise; the others (3, 6, 7, 8) belong to
// hidden and virtual windows and display pages it never uses, and keep only their messages.
inline constexpr int kErrorHeap = 1;
inline constexpr int kErrorTooManyWindows = 2;
inline constexpr int kErrorPermanentOrder = 4;
inline constexpr int kErrorNoWindow = 5;

// The message of an error code ("Not enough Heap space!" for 1); empty for an unknown code.
std::string WindowErrorMessage(int code);

// True when the heap's largest free block holds `size` bytes; otherwise ends the program through
// WindowError(1) and does not return.
bool HeapCheck(ScreenContext& screen, std::size_t size);

// Ends the program after a window stack error: shows the error's message (for error 1 also the
// heap's free total and largest block) and "Program halted." in a window centred on the screen,
// restores the operator's cursor shape, and throws ProgramEnd with exit status 0. The window stays
// in the screen memory; since the terminal is restored before the report is printed, the report
// repeats the window's lines, each followed by CR LF.
[[noreturn]] void WindowError(ScreenContext& screen, int code);

}  // namespace kesmor

#endif  // KESMOR_SCREEN_WINDOW_ERROR_H_
