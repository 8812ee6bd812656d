#ifndef KESMOR_TESTS_SUPPORT_PTY_CHILD_H_
#define KESMOR_TESTS_SUPPORT_PTY_CHILD_H_

#include <termios.h>

#include <functional>
#include <string>

#include "platform/terminal_session.h"

namespace kesmor::testing {

// How a child on a pseudo-terminal ended.
struct PtyChildEnd {
  int status = -1;     // the exit status, or 128 + the signal that ended it
  std::string output;  // every byte the child wrote to the terminal
  termios modes{};     // the terminal's modes once the child is gone
  bool has_modes = false;
};

// What the parent can do while the child runs: its process id, and the pseudo-terminal's master
// side (close it and set it to -1 to hang the terminal up).
struct PtyParent {
  int pid = 0;
  int master = -1;
};

// Runs `body` in a child process whose standard input and output are a new pseudo-terminal (not
// its controlling terminal, TERM=`term`), with a TerminalSession started. `parent` runs once the
// session is up and before `body` starts; from then on, a `storm` signal other than 0 is sent to
// the child again and again until it is gone. After `body` the child restores the terminal and
// exits at once, as the program does, with status 0 when `body` gave true and 1 otherwise. A
// child still there after ten seconds is killed (status 137). Core dumps are off in the child.
PtyChildEnd RunOnPty(const std::function<bool(TerminalSession&)>& body,
                     const std::function<void(PtyParent&)>& parent = {}, int storm = 0,
                     const char* term = "xterm");

}  // namespace kesmor::testing

#endif  // KESMOR_TESTS_SUPPORT_PTY_CHILD_H_
