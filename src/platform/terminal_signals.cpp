// The signal handlers, the roles of the signals that would end the program, and their names.
#include "platform/terminal_signals.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>

namespace kesmor {
namespace {

// The only process-wide state: what the handlers record, and where they find the restore data.
std::atomic<const EmergencyRestore*> g_restore{nullptr};
std::atomic<int> g_break_signal{0};
std::atomic<bool> g_resized{false};
std::atomic<bool> g_resumed{false};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free &&
              std::atomic<const EmergencyRestore*>::is_always_lock_free);

constexpr std::size_t kCrashStackSize = std::size_t{64} * 1024;

void Wake() {
  if (const EmergencyRestore* restore = g_restore.load()) {
    int fd = restore->wake_fd.load();
    if (fd < 0) return;
    char byte = 1;
    ssize_t ignored = ::write(fd, &byte, 1);
    (void)ignored;
  }
}

void OnBreak(int signal_number) {
  int saved_errno = errno;
  int none = 0;
  g_break_signal.compare_exchange_strong(none, signal_number);
  Wake();
  errno = saved_errno;
}

void OnResize(int) {
  int saved_errno = errno;
  g_resized = true;
  Wake();
  errno = saved_errno;
}

void OnContinue(int) {
  int saved_errno = errno;
  g_resumed = true;
  Wake();
  errno = saved_errno;
}

void OnStop(int) {
  int saved_errno = errno;
  if (const EmergencyRestore* restore = g_restore.load()) EmergencyLeave(*restore);
  // Stop as the default action would; SIGCONT brings the program back here and the main loop
  // puts the terminal modes back.
  struct sigaction stop = {};
  stop.sa_handler = SIG_DFL;
  struct sigaction ours;
  ::sigaction(SIGTSTP, &stop, &ours);
  sigset_t unblock;
  sigemptyset(&unblock);
  sigaddset(&unblock, SIGTSTP);
  ::raise(SIGTSTP);
  sigset_t previous;
  ::sigprocmask(SIG_UNBLOCK, &unblock, &previous);
  ::sigprocmask(SIG_SETMASK, &previous, nullptr);
  ::sigaction(SIGTSTP, &ours, nullptr);
  errno = saved_errno;
}

void OnCrash(int signal_number) {
  if (const EmergencyRestore* restore = g_restore.load()) EmergencyLeave(*restore);
  // The handler was reset to the default action on entry: die of the same signal.
  ::raise(signal_number);
}

// Blocks every handled signal while a handler runs, so a storm cannot interrupt a handler that is
// giving the terminal back halfway.
sigset_t HandledSet() {
  sigset_t set;
  sigemptyset(&set);
  for (const SignalPolicy& policy : TerminatingSignals()) sigaddset(&set, policy.signal);
  sigaddset(&set, SIGWINCH);
  sigaddset(&set, SIGTSTP);
  sigaddset(&set, SIGCONT);
  return set;
}

}  // namespace

std::vector<SignalPolicy> TerminatingSignals() {
  std::vector<SignalPolicy> signals = {
      // Asked to end: finish or put back the file work, then end as the keyboard break does.
      {SIGINT, SignalRole::kBreak},
      {SIGTERM, SignalRole::kBreak},
      {SIGHUP, SignalRole::kBreak},
      // Sent by a writer to a terminal or pipe nobody reads: the terminal is gone.
      {SIGPIPE, SignalRole::kBreak},
      {SIGUSR1, SignalRole::kBreak},
      {SIGUSR2, SignalRole::kBreak},
      {SIGALRM, SignalRole::kBreak},
      {SIGVTALRM, SignalRole::kBreak},
      {SIGPROF, SignalRole::kBreak},
      {SIGIO, SignalRole::kBreak},
      // The processor-time limit is near; the hard limit kills outright, so end while we can.
      {SIGXCPU, SignalRole::kBreak},
#ifdef SIGSTKFLT
      {SIGSTKFLT, SignalRole::kBreak},
#endif
#ifdef SIGPWR
      {SIGPWR, SignalRole::kBreak},
#endif
      // The program cannot go on: give the terminal back and die of it.
      {SIGSEGV, SignalRole::kCrash},
      {SIGBUS, SignalRole::kCrash},
      {SIGFPE, SignalRole::kCrash},
      {SIGILL, SignalRole::kCrash},
      {SIGABRT, SignalRole::kCrash},
      {SIGQUIT, SignalRole::kCrash},
      {SIGTRAP, SignalRole::kCrash},
      {SIGSYS, SignalRole::kCrash},
      // A file grown past the size limit: the write fails with EFBIG, a disk-full error.
      {SIGXFSZ, SignalRole::kIgnore},
  };
  for (int n = SIGRTMIN; n <= SIGRTMAX; ++n) signals.push_back({n, SignalRole::kBreak});
  return signals;
}

sigset_t EndingSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (const SignalPolicy& policy : TerminatingSignals()) {
    if (policy.role == SignalRole::kBreak) sigaddset(&set, policy.signal);
  }
  sigaddset(&set, SIGQUIT);
  return set;
}

void HoldEndingSignals() {
  const sigset_t set = EndingSignals();
  ::sigprocmask(SIG_BLOCK, &set, nullptr);
}

int TakeEndingSignal(std::chrono::nanoseconds timeout) {
  const sigset_t set = EndingSignals();
  if (timeout < std::chrono::nanoseconds::zero()) timeout = std::chrono::nanoseconds::zero();
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(timeout);
  timespec wait{};
  wait.tv_sec = static_cast<time_t>(seconds.count());
  wait.tv_nsec = static_cast<long>((timeout - seconds).count());
  // Another signal's handler (none of the ending ones) or a stop and resume cut the wait short:
  // that is no ending signal.
  const int taken = ::sigtimedwait(&set, nullptr, &wait);
  return taken > 0 ? taken : 0;
}

void IgnoreSignalsOfRoleIgnore() {
  for (const SignalPolicy& policy : TerminatingSignals()) {
    if (policy.role != SignalRole::kIgnore) continue;
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(policy.signal, &ignore, nullptr);
  }
}

std::string SignalName(int signal_number) {
  // The real-time signals as kill -l names them: the lower half from SIGRTMIN up, the upper
  // half from SIGRTMAX down.
  if (signal_number >= SIGRTMIN && signal_number <= SIGRTMAX) {
    const int up = signal_number - SIGRTMIN;
    const int down = SIGRTMAX - signal_number;
    if (up == 0) return "SIGRTMIN";
    if (down == 0) return "SIGRTMAX";
    return up <= down ? "SIGRTMIN+" + std::to_string(up) : "SIGRTMAX-" + std::to_string(down);
  }
  // The C library calls it POLL, its System V name.
  if (signal_number == SIGIO) return "SIGIO";
  if (const char* name = ::sigabbrev_np(signal_number)) return std::string("SIG") + name;
  return "signal " + std::to_string(signal_number);
}

void EmergencyRestore::SetLeave(std::string_view bytes) {
  leave_length = std::min(bytes.size(), sizeof leave);
  std::memcpy(leave, bytes.data(), leave_length);
}

void SetModesRetrying(int fd, const termios& modes) {
  while (::tcsetattr(fd, TCSADRAIN, &modes) != 0 && errno == EINTR) {
  }
}

void EmergencyLeave(const EmergencyRestore& restore) {
  if (!restore.armed.load()) return;
  std::size_t written = 0;
  while (written < restore.leave_length) {
    ssize_t n = ::write(restore.output_fd, restore.leave + written, restore.leave_length - written);
    if (n > 0) {
      written += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      break;  // a hung-up terminal: nothing more to do
    }
  }
  if (restore.has_modes) SetModesRetrying(restore.input_fd, restore.saved_modes);
}

SignalHandlers::SignalHandlers(const EmergencyRestore& restore) {
  g_restore = &restore;
  g_break_signal = 0;
  g_resized = false;
  g_resumed = false;

  crash_stack_ = std::make_unique<char[]>(kCrashStackSize);
  stack_t stack{};
  stack.ss_sp = crash_stack_.get();
  stack.ss_size = kCrashStackSize;
  stack_set_ = ::sigaltstack(&stack, &previous_stack_) == 0;

  const sigset_t handled = HandledSet();
  auto install = [&](int signal_number, void (*function)(int), int flags) {
    if (saved_count_ >= NSIG) return;
    struct sigaction action = {};
    action.sa_handler = function;
    action.sa_flags = flags;
    action.sa_mask = handled;
    // A crash handler dies of its own signal, raised again inside it.
    if ((flags & SA_NODEFER) != 0) sigdelset(&action.sa_mask, signal_number);
    Saved& saved = saved_[saved_count_];
    if (::sigaction(signal_number, &action, &saved.action) == 0) {
      saved.signal = signal_number;
      ++saved_count_;
    }
  };
  for (const SignalPolicy& policy : TerminatingSignals()) {
    switch (policy.role) {
      case SignalRole::kBreak:
        install(policy.signal, OnBreak, 0);
        break;
      case SignalRole::kCrash:
        install(policy.signal, OnCrash, SA_RESETHAND | SA_NODEFER | SA_ONSTACK);
        break;
      case SignalRole::kIgnore:
        install(policy.signal, SIG_IGN, 0);
        break;
    }
  }
  install(SIGWINCH, OnResize, SA_RESTART);
  install(SIGTSTP, OnStop, SA_RESTART);
  install(SIGCONT, OnContinue, SA_RESTART);
}

SignalHandlers::~SignalHandlers() {
  while (saved_count_ > 0) {
    const Saved& saved = saved_[--saved_count_];
    ::sigaction(saved.signal, &saved.action, nullptr);
  }
  if (stack_set_) ::sigaltstack(&previous_stack_, nullptr);
  g_restore = nullptr;
}

SignalEvents SignalHandlers::TakeEvents() {
  SignalEvents events;
  events.break_signal = g_break_signal.load();
  events.resized = g_resized.exchange(false);
  events.resumed = g_resumed.exchange(false);
  return events;
}

}  // namespace kesmor
