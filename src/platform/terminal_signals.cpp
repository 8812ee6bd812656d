#include "platform/terminal_signals.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

namespace kesmor {
namespace {

// The only process-wide state: what the handlers record, and where they find the restore data.
std::atomic<const EmergencyRestore*> g_restore{nullptr};
std::atomic<int> g_break_signal{0};
std::atomic<bool> g_resized{false};
std::atomic<bool> g_resumed{false};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free &&
              std::atomic<const EmergencyRestore*>::is_always_lock_free);

void Wake() {
  if (const EmergencyRestore* restore = g_restore.load()) {
    char byte = 1;
    ssize_t ignored = ::write(restore->wake_fd, &byte, 1);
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

struct Handler {
  int signal;
  void (*function)(int);
  unsigned flags;
};

constexpr Handler kHandlers[] = {
    {SIGINT, OnBreak, SA_RESTART},
    {SIGTERM, OnBreak, SA_RESTART},
    {SIGHUP, OnBreak, SA_RESTART},
    {SIGWINCH, OnResize, SA_RESTART},
    {SIGTSTP, OnStop, SA_RESTART},
    {SIGCONT, OnContinue, SA_RESTART},
    {SIGSEGV, OnCrash, SA_RESETHAND | SA_NODEFER},
    {SIGBUS, OnCrash, SA_RESETHAND | SA_NODEFER},
    {SIGFPE, OnCrash, SA_RESETHAND | SA_NODEFER},
    {SIGILL, OnCrash, SA_RESETHAND | SA_NODEFER},
    {SIGABRT, OnCrash, SA_RESETHAND | SA_NODEFER},
    {SIGQUIT, OnCrash, SA_RESETHAND | SA_NODEFER},
    {SIGPIPE, nullptr, 0},
};

}  // namespace

void EmergencyRestore::SetLeave(std::string_view bytes) {
  leave_length = std::min(bytes.size(), sizeof leave);
  std::memcpy(leave, bytes.data(), leave_length);
}

void EmergencyLeave(const EmergencyRestore& restore) {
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
  if (restore.has_modes) ::tcsetattr(restore.input_fd, TCSADRAIN, &restore.saved_modes);
}

SignalHandlers::SignalHandlers(const EmergencyRestore& restore) {
  g_restore = &restore;
  g_break_signal = 0;
  g_resized = false;
  g_resumed = false;
  static_assert(sizeof kHandlers / sizeof kHandlers[0] <= kHandled);
  for (const Handler& handler : kHandlers) {
    struct sigaction action = {};
    action.sa_handler = handler.function ? handler.function : SIG_IGN;
    action.sa_flags = static_cast<int>(handler.flags);
    sigemptyset(&action.sa_mask);
    Saved& saved = saved_[saved_count_];
    if (::sigaction(handler.signal, &action, &saved.action) == 0) {
      saved.signal = handler.signal;
      ++saved_count_;
    }
  }
}

SignalHandlers::~SignalHandlers() {
  while (saved_count_ > 0) {
    const Saved& saved = saved_[--saved_count_];
    ::sigaction(saved.signal, &saved.action, nullptr);
  }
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
