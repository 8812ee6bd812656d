#ifndef KESMOR_PLATFORM_TERMINAL_SIGNALS_H_
#define KESMOR_PLATFORM_TERMINAL_SIGNALS_H_

#include <signal.h>
#include <termios.h>

#include <cstddef>
#include <string_view>

namespace kesmor {

// What a signal handler needs to give the terminal back without help: plain bytes and the saved
// terminal modes, usable from async-signal-safe code.
struct EmergencyRestore {
  int input_fd = 0;
  int output_fd = 1;
  bool has_modes = false;
  termios saved_modes{};
  char leave[512] = {};  // the bytes that undo the program's terminal modes
  std::size_t leave_length = 0;
  int wake_fd = -1;  // written to wake the program's wait for a key

  // Stores the bytes, cut to what fits.
  void SetLeave(std::string_view bytes);
};

// Writes the leave bytes and puts the saved modes back. Async-signal-safe.
void EmergencyLeave(const EmergencyRestore& restore);

// What the handlers have recorded since the program last looked.
struct SignalEvents {
  int break_signal = 0;  // SIGINT, SIGTERM or SIGHUP; 0 for none. Stays set once it came.
  bool resized = false;
  bool resumed = false;
};

// The program's signal handlers, installed for the lifetime of the object (one at a time):
// SIGINT, SIGTERM and SIGHUP are only recorded; SIGWINCH records a resize; SIGTSTP gives the
// terminal back and stops, SIGCONT records the resume; SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT
// and SIGQUIT give the terminal back and then die as they would have; SIGPIPE is ignored, so a
// hung-up terminal shows as a failed write. Every recorded signal also writes a byte to the
// restore's wake_fd.
class SignalHandlers {
 public:
  explicit SignalHandlers(const EmergencyRestore& restore);
  ~SignalHandlers();
  SignalHandlers(const SignalHandlers&) = delete;
  SignalHandlers& operator=(const SignalHandlers&) = delete;

  // The events since the last call (the break signal stays reported).
  SignalEvents TakeEvents();

 private:
  struct Saved {
    int signal;
    struct sigaction action;
  };
  static constexpr int kHandled = 13;
  Saved saved_[kHandled];
  int saved_count_ = 0;
};

}  // namespace kesmor

#endif  // KESMOR_PLATFORM_TERMINAL_SIGNALS_H_
