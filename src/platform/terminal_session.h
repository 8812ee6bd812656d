#ifndef KESMOR_PLATFORM_TERMINAL_SESSION_H_
#define KESMOR_PLATFORM_TERMINAL_SESSION_H_

#include <memory>

#include "platform/clock.h"
#include "platform/display.h"
#include "platform/keyboard.h"
#include "platform/platform_facts.h"
#include "platform/speaker.h"

namespace kesmor {

// The real terminal: puts it into the program's mode (raw keys, no echo, colours, the cursor
// following the screen memory), installs the signal handlers, and undoes all of it in Restore or
// the destructor, whichever comes first.
class TerminalSession {
 public:
  TerminalSession();
  ~TerminalSession();
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  Display& display();
  Keyboard& keyboard();
  Speaker& speaker();
  Clock& clock();
  // The facts of this terminal: mode 7 without colours, otherwise mode 3 on a VGA colour display.
  PlatformFacts facts() const;

  // Gives the terminal back as it was (mode, cursor, colours, screen). Safe to call twice.
  void Restore();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace kesmor

#endif  // KESMOR_PLATFORM_TERMINAL_SESSION_H_
