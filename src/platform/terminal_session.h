#ifndef KESMOR_PLATFORM_TERMINAL_SESSION_H_
#define KESMOR_PLATFORM_TERMINAL_SESSION_H_

#include <memory>

#include "platform/clock.h"
#include "platform/display.h"
#include "platform/keyboard.h"
#include "platform/platform_facts.h"
#include "platform/speaker.h"

namespace kesmor {

// The real terminal on the standard input and output: puts it into the program's mode (keys
// unbuffered and unechoed, the alternate screen, the program's cursor and colours), installs the
// signal handlers, and undoes all of it, step by step in reverse, in Restore or the destructor,
// whichever comes first. A crash signal undoes it too before the program dies.
//
// The display presents the screen memory with only the changes sent; the keyboard decodes the
// terminal's key sequences into PC key codes and waits in poll() without using the processor;
// SIGINT, SIGTERM, SIGHUP, Ctrl+C and a hung-up terminal become a pending keyboard break;
// resizes and resumes after a stop redraw the screen. Keys typed while the terminal is too small
// and shows the notice instead of the screen are discarded (a break still counts). Only one
// session exists at a time.
class TerminalSession {
 public:
  TerminalSession();
  ~TerminalSession();
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  Display& display();
  Keyboard& keyboard();
  // Rings the terminal bell when a tone starts.
  Speaker& speaker();
  // Sleeps, keeping the keyboard and the screen served; ends early on a keyboard break.
  Clock& clock();
  // Mode 3 on a terminal with colours; mode 7 and a monochrome adapter without. Everything else
  // is the PlatformFacts defaults.
  PlatformFacts facts() const;

  // Gives the terminal back as it was (modes, cursor, colours, screen). Safe to call twice.
  void Restore();

  // Defined with the implementation; its pieces share it.
  struct State;

 private:
  std::unique_ptr<State> state_;
};

}  // namespace kesmor

#endif  // KESMOR_PLATFORM_TERMINAL_SESSION_H_
