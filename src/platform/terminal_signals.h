// The signals: the terminal given back from a handler, and what each signal does to the program.
#ifndef KESMOR_PLATFORM_TERMINAL_SIGNALS_H_
#define KESMOR_PLATFORM_TERMINAL_SIGNALS_H_

#include <signal.h>
#include <termios.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kesmor {

// What a signal handler needs to give the terminal back without help: plain bytes and the saved
// terminal modes, usable from async-signal-safe code. Disarmed once the terminal is given back the
// ordinary way, so a late crash or stop leaves the restored terminal alone.
struct EmergencyRestore {
  int input_fd = 0;
  int output_fd = 1;
  bool has_modes = false;
  termios saved_modes{};
  char leave[512] = {};  // the bytes that undo the program's terminal modes
  std::size_t leave_length = 0;
  std::atomic<int> wake_fd{-1};  // written to wake the program's wait for a key; -1 for none
  std::atomic<bool> armed{true};

  // Stores the bytes, cut to what fits.
  void SetLeave(std::string_view bytes);
};

// Writes the leave bytes and puts the saved modes back, unless disarmed. Async-signal-safe; a
// signal that arrives meanwhile does not cut it short.
void EmergencyLeave(const EmergencyRestore& restore);

// Puts terminal modes back, retrying when a signal interrupts the wait for the output to drain.
void SetModesRetrying(int fd, const termios& modes);

// What the handlers have recorded since the program last looked.
struct SignalEvents {
  int break_signal = 0;  // the first signal that ends the program; 0 for none. Stays set.
  bool resized = false;
  bool resumed = false;
};

// How the program treats a signal whose default action would end it.
enum class SignalRole {
  kBreak,   // recorded, and the program ends as after a keyboard break (status 255)
  kCrash,   // the terminal is given back at once, then the process dies of the signal
  kIgnore,  // nothing happens; the system call it concerns fails instead
};

// The role of each signal whose default action ends the process (all of them but SIGKILL),
// SIGWINCH, SIGTSTP and SIGCONT excepted: they are not in this list.
struct SignalPolicy {
  int signal;
  SignalRole role;
};
std::vector<SignalPolicy> TerminatingSignals();

// The signals that ask a subcommand to end: every break signal of TerminatingSignals(), and
// SIGQUIT, which asks a process that has no terminal to give back to end as well. The crash
// signals and SIGXFSZ are not among them.
sigset_t EndingSignals();

// Blocks the ending signals for the rest of the process, as a subcommand that changes the board
// does for its whole run: one that arrives stays pending, so it ends neither a unit halfway nor
// the wait for the lock, until TakeEndingSignal takes it or the process exits (which drops it).
void HoldEndingSignals();

// Takes one pending ending signal (it is pending no more), waiting up to `timeout` for one to
// come; gives its number, or 0 when none came. Only a held signal stays pending to be taken.
int TakeEndingSignal(std::chrono::nanoseconds timeout = std::chrono::nanoseconds::zero());

// Ignores every signal of TerminatingSignals() whose role is kIgnore, as the full-screen program
// does: a file grown past the size limit (SIGXFSZ) fails its write with EFBIG, a full disk.
void IgnoreSignalsOfRoleIgnore();

// The signal's name: "SIGTERM", "SIGRTMIN+3"; "signal 99" for one without a name.
std::string SignalName(int signal_number);

// The program's signal handlers, installed for the lifetime of the object (one at a time). Every
// signal of TerminatingSignals() is handled by its role: the break signals are only recorded, and
// they interrupt a blocked system call (no restart), so a wait on a slow file ends too; the
// crash signals run on a stack of their own, so even a stack overflow gives the terminal back.
// SIGWINCH records a resize; SIGTSTP gives the terminal back and stops, SIGCONT records the
// resume. Every recorded signal also writes a byte to the restore's wake_fd.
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
  Saved saved_[NSIG];
  int saved_count_ = 0;
  std::unique_ptr<char[]> crash_stack_;
  stack_t previous_stack_{};
  bool stack_set_ = false;
};

}  // namespace kesmor

#endif  // KESMOR_PLATFORM_TERMINAL_SIGNALS_H_
