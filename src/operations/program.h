// Everything one run of the full-screen program owns: its machine, screen and board session.
#ifndef KESMOR_OPERATIONS_PROGRAM_H_
#define KESMOR_OPERATIONS_PROGRAM_H_

#include <cstdint>

#include "base/program_end.h"
#include "board/board_session.h"
#include "board/bulletin_table.h"
#include "board/configuration.h"
#include "panel/work_progress.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/display.h"
#include "platform/keyboard.h"
#include "platform/platform_facts.h"
#include "platform/screen_memory.h"
#include "platform/speaker.h"
#include "screen/screen_context.h"
#include "store/board_lock.h"
#include "store/board_work.h"
#include "store/dos_text_file.h"

namespace kesmor {

// The machine the program runs on: the real terminal in main, the headless twins in tests.
struct Platform {
  ScreenMemory& screen;
  Display& display;
  Keyboard& keyboard;
  Speaker& speaker;
  Clock& clock;
  PlatformFacts facts;
};

// Everything one run of the program owns: the machine, the screen and the board session whose
// verbs the operations call once they have asked their questions. The shell makes it and runs it;
// the operations reach their state through it, which is why it sits beside them. The layers below
// take only their own pieces (the screen context, the console, the session, the table). Nothing
// lives in globals, so a test builds a fresh program for each case.
struct Program {
  // The session keeps the board's history within `history` (BoardSession).
  Program(Platform platform_in, BoardDirectory board_in,
          HistoryBounds history = kDefaultHistoryBounds);
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  Platform platform;
  BoardSession session;
  Console console;
  ScreenContext screen;
  // Long file work shown on the status line while it runs (the board work reports to it).
  WorkProgress progress;
};

}  // namespace kesmor

#endif  // KESMOR_OPERATIONS_PROGRAM_H_
