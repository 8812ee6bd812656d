// The real terminal on the standard input and output: its modes, display, keyboard and signals.
#ifndef KESMOR_PLATFORM_TERMINAL_SESSION_H_
#define KESMOR_PLATFORM_TERMINAL_SESSION_H_

#include <memory>
#include <string>

#include "platform/clock.h"
#include "platform/display.h"
#include "platform/keyboard.h"
#include "platform/platform_facts.h"
#include "platform/speaker.h"

namespace kesmor {

// The exit status when the standard input or output is not a terminal.
inline constexpr int kNoTerminalStatus = 6;

// Empty when the standard input and the standard output are both terminals; otherwise the one
// line, line end included, that tells the operator which is not. Changes nothing.
std::string MissingTerminal();

// The real terminal on the standard input and output: installs the signal handlers, then puts the
// terminal into the program's mode (keys unbuffered and unechoed, the alternate screen, the
// program's cursor and colours), and undoes the modes, step by step in reverse, in Restore or the
// destructor, whichever comes first. The handlers stay until the destructor, so a signal during or
// after Restore is only recorded; HoldSignalsUntilExit covers the rest of the way out. A crash
// signal gives the terminal back before the program dies.
//
// The display presents the screen memory with only the changes sent; the keyboard decodes the
// terminal's key sequences into PC key codes and waits in poll() without using the processor;
// Ctrl+C, a hung-up terminal and every signal that would end the process (crashes apart: see
// TerminatingSignals) become a pending keyboard break, whatever the program is waiting on;
// resizes and resumes after a stop redraw the screen. Keys typed while the terminal is too small
// and shows the notice instead of the screen, up to the screen's redraw, are discarded however late
// they are read (a break still counts). Only one session exists at a time.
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

  // Gives the terminal back as it was (modes, cursor, colours, screen). Safe to call twice; a
  // signal that arrives meanwhile does not cut it short.
  void Restore();

  // Once the program is done and the terminal given back: blocks every signal for the rest of the
  // process, so that none (kill -9 and a crash of the exit itself apart) changes how it ends.
  void HoldSignalsUntilExit();

  // Defined with the implementation; its pieces share it.
  struct State;

 private:
  std::unique_ptr<State> state_;
};

}  // namespace kesmor

#endif  // KESMOR_PLATFORM_TERMINAL_SESSION_H_
