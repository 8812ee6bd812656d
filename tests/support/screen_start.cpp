/*
 * Brings a Program's display to the state screen tests begin from, and turns screen cells and
 * logged events into strings and numbers that a test can compare. StartScreen comes first, then
 * the code under test draws, then the readers are called.
 */
#include "support/screen_start.h"

#include <cstdio>

#include "base/cp437.h"
#include "screen/video.h"
#include "screen/window_stack.h"
#include "shell/startup.h"

namespace kesmor::testing {

void StartScreen(Program& program) {
  DetectVideo(program.screen);
  WindowsStartup(program.screen);
  PrepareDisplay(program);
  InitWindows(program.screen, 0x07, true);
}

std::string CellText(const ScreenMemory& screen, int row, int first, int last) {
  std::string text;
  for (int column = first; column <= last; ++column) {
    AppendUtf8(Cp437ToUnicode(screen.character(row, column)), &text);
  }
  return text;
}

std::string CellAttributes(const ScreenMemory& screen, int row, int first, int last) {
  std::string text;
  char hex[3];
  for (int column = first; column <= last; ++column) {
    // Two digits and the terminating null fill the buffer, so attribute 0x07 adds "07" and a
    // cell's digits start at twice its distance from `first`.
    std::snprintf(hex, sizeof hex, "%02X", screen.attribute(row, column));
    text += hex;
  }
  return text;
}

std::string Repeat(const std::string& text, int count) {
  std::string repeated;
  for (int i = 0; i < count; ++i) repeated += text;
  return repeated;
}

std::string Spaces(int count) { return std::string(count, ' '); }

std::vector<int> Pauses(EventLog& log) {
  std::vector<int> pauses;
  for (const SoundEvent& event : log.events()) {
    if (event.kind == SoundEvent::Kind::kDelay) pauses.push_back(event.value);
  }
  return pauses;
}

}  // namespace kesmor::testing
