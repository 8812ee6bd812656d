#ifndef KESMOR_TESTS_SUPPORT_SCREEN_START_H_
#define KESMOR_TESTS_SUPPORT_SCREEN_START_H_

#include <string>
#include <vector>

#include "operations/program.h"
#include "platform/screen_memory.h"
#include "support/headless.h"

namespace kesmor::testing {

// Runs the display part of start-up: video detection, the window stack's start-up, the text mode
// and InitWindows with attribute 7 and the screen cleared. The window stack is then ready.
void StartScreen(Program& program);

// The glyphs (UTF-8) of the cells from `first` to `last` column of a row of page 0.
std::string CellText(const ScreenMemory& screen, int row, int first, int last);
// The attributes of those cells, two hexadecimal digits each.
std::string CellAttributes(const ScreenMemory& screen, int row, int first, int last);

// `text` repeated `count` times, and `count` spaces.
std::string Repeat(const std::string& text, int count);
std::string Spaces(int count);

// The delays the machine has taken so far, in milliseconds, in order.
std::vector<int> Pauses(EventLog& log);

}  // namespace kesmor::testing

#endif  // KESMOR_TESTS_SUPPORT_SCREEN_START_H_
