// A tiny program on the real terminal layer for end-to-end key tests: it shows "ready", then
// appends every key code it reads to the file named by its argument, one decimal code a line.
// "break" ends the list when the keyboard break arrives. The key '!' makes it abort, to show that
// a crash still gives the terminal back.
#include <cstdio>
#include <cstdlib>

#include "platform/screen_memory.h"
#include "platform/terminal_session.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  std::FILE* log = std::fopen(argv[1], "w");
  if (log == nullptr) return 2;
  kesmor::TerminalSession terminal;
  kesmor::ScreenMemory screen;
  screen.set_video_mode(terminal.facts().video_mode);
  screen.Fill(' ', 0x07);
  const char kReady[] = "ready";
  for (int i = 0; kReady[i] != 0; ++i) screen.SetCell(1, 1 + i, kReady[i], 0x07);
  screen.set_cursor_shape(kesmor::kHiddenCursorShape);
  for (;;) {
    terminal.display().Present(screen);
    int key = terminal.keyboard().ReadKey();
    if (key == kesmor::kKeyBreak) break;
    std::fprintf(log, "%d\n", key);
    std::fflush(log);
    if (key == '!') std::abort();
  }
  std::fprintf(log, "break\n");
  std::fclose(log);
  terminal.Restore();
  return 255;
}
