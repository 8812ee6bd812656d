// The real terminal layer on a pseudo-terminal in a child process, ended by signals.
#include "platform/terminal_signals.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>

#include <cerrno>
#include <cstdlib>
#include <set>
#include <string>

#include "platform/keyboard.h"
#include "platform/terminal_session.h"
#include "support/pty_child.h"

namespace kesmor::testing {
namespace {

constexpr char kEnterAlternate[] = "\x1b[?1049h";  // xterm's smcup and rmcup
constexpr char kLeaveAlternate[] = "\x1b[?1049l";

// The terminal as the child found it: a fresh pseudo-terminal is canonical and echoes, and the
// alternate screen was left after it was last entered.
void ExpectGivenBack(const PtyChildEnd& end) {
  ASSERT_TRUE(end.has_modes);
  EXPECT_TRUE(end.modes.c_lflag & ICANON);
  EXPECT_TRUE(end.modes.c_lflag & ECHO);
  EXPECT_TRUE(end.modes.c_lflag & ISIG);
  EXPECT_TRUE(end.modes.c_iflag & ICRNL);
  const std::size_t entered = end.output.rfind(kEnterAlternate);
  ASSERT_NE(entered, std::string::npos) << end.output;
  EXPECT_NE(end.output.find(kLeaveAlternate, entered), std::string::npos);
}

bool WaitsForABreak(TerminalSession& terminal) {
  return terminal.keyboard().ReadKey() == kKeyBreak && terminal.keyboard().BreakPending();
}

TEST(TerminalSignalsTest, EverySignalThatWouldEndTheProcessGivesTheTerminalBack) {
  // Crashes die of their signal; every other signal whose default ends the process becomes the
  // keyboard break. Not here: what stops, continues or is ignored by default, SIGKILL, and
  // SIGXFSZ, which makes the write fail instead (below).
  const std::set<int> crashes = {SIGSEGV, SIGBUS,  SIGFPE,  SIGILL,
                                 SIGABRT, SIGQUIT, SIGTRAP, SIGSYS};
  const std::set<int> elsewhere = {SIGKILL, SIGSTOP, SIGTSTP, SIGTTIN,  SIGTTOU,
                                   SIGCONT, SIGCHLD, SIGURG,  SIGWINCH, SIGXFSZ};
  for (int signal_number = 1; signal_number <= SIGRTMAX; ++signal_number) {
    if (elsewhere.contains(signal_number)) continue;
    if (signal_number > SIGSYS && signal_number < SIGRTMIN) continue;  // kept by the C library
    SCOPED_TRACE(std::to_string(signal_number) + " " + ::strsignal(signal_number));
    const bool crash = crashes.contains(signal_number);
    PtyChildEnd end =
        RunOnPty(WaitsForABreak, [&](PtyParent& child) { ::kill(child.pid, signal_number); });
    EXPECT_EQ(end.status, crash ? 128 + signal_number : 0);
    ExpectGivenBack(end);
  }
}

// Recurses until the stack runs out.
int Deeper(int depth) {
  volatile char frame[1024];
  frame[0] = static_cast<char>(depth);
  return depth > (1 << 30) ? frame[0] : Deeper(depth + 1) + frame[0];
}

TEST(TerminalSignalsTest, AStackOverflowStillGivesTheTerminalBack) {
  PtyChildEnd end = RunOnPty([](TerminalSession&) { return Deeper(0) != 0; });
  EXPECT_EQ(end.status, 128 + SIGSEGV);
  ExpectGivenBack(end);
}

TEST(TerminalSignalsTest, ASignalEndsWhateverTheProgramWaitsOn) {
  struct {
    const char* wait;
    bool (*body)(TerminalSession&);
  } cases[] = {
      {"the key wait", WaitsForABreak},
      {"a delay",
       [](TerminalSession& terminal) {
         terminal.clock().Delay(60'000);
         return terminal.keyboard().BreakPending();
       }},
      {"a blocking read",
       [](TerminalSession& terminal) {
         int fds[2];
         if (::pipe(fds) != 0) return false;
         char byte;
         // Nobody writes: only an interrupted read comes back.
         const bool interrupted = ::read(fds[0], &byte, 1) < 0 && errno == EINTR;
         return interrupted && terminal.keyboard().BreakPending();
       }},
  };
  for (const auto& c : cases) {
    for (int signal_number : {SIGTERM, SIGUSR1}) {
      SCOPED_TRACE(std::string(c.wait) + " " + ::strsignal(signal_number));
      // Sent again and again: a read that starts after the first one is still interrupted.
      PtyChildEnd end = RunOnPty(c.body, {}, signal_number);
      EXPECT_EQ(end.status, 0);
      ExpectGivenBack(end);
    }
  }
}

TEST(TerminalSignalsTest, AStormDuringTheRestoreNeitherEndsTheProcessNorLeavesTheTerminalRaw) {
  for (int round = 0; round < 20; ++round) {
    for (int signal_number : {SIGTERM, SIGHUP}) {
      SCOPED_TRACE(std::to_string(round) + " " + ::strsignal(signal_number));
      PtyChildEnd end = RunOnPty(WaitsForABreak, {}, signal_number);
      EXPECT_EQ(end.status, 0);
      ExpectGivenBack(end);
    }
  }
}

TEST(TerminalSignalsTest, AFileOverTheSizeLimitFailsTheWriteInsteadOfEndingTheProcess) {
  PtyChildEnd end = RunOnPty([](TerminalSession& terminal) {
    char name[] = "/tmp/kesmor-size-limit-XXXXXX";
    int fd = ::mkstemp(name);
    if (fd < 0) return false;
    ::unlink(name);
    rlimit limit{16, RLIM_INFINITY};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    const std::string bytes(64, 'x');
    ssize_t first = ::write(fd, bytes.data(), bytes.size());
    ssize_t second = ::write(fd, bytes.data(), bytes.size());
    const bool too_big = first == 16 && second < 0 && errno == EFBIG;
    ::close(fd);
    return too_big && !terminal.keyboard().BreakPending();
  });
  EXPECT_EQ(end.status, 0);
  ExpectGivenBack(end);
}

TEST(TerminalSignalsTest, HungUpTerminalBecomesAKeyboardBreakWithoutHanging) {
  const auto hang_up = [](PtyParent& child) {
    ::close(child.master);
    child.master = -1;
  };
  // Found by the key wait.
  EXPECT_EQ(RunOnPty(WaitsForABreak, hang_up).status, 0);
  // Found by the screen output.
  EXPECT_EQ(RunOnPty(
                [](TerminalSession& terminal) {
                  ScreenMemory screen;
                  screen.Fill('x', 0x07);
                  terminal.display().Present(screen);
                  terminal.speaker().Sound(100);
                  return terminal.keyboard().BreakPending();
                },
                hang_up)
                .status,
            0);
}

// Runs `body` in a child process, so that what it does to the signal mask and dispositions stays
// there; gives its exit status (128 + the signal that ended it), 0 when `body` gave true.
int InChild(const std::function<bool()>& body) {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(body() ? 0 : 1);
  int raw = 0;
  ::waitpid(pid, &raw, 0);
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
}

TEST(EndingSignalsTest, AreTheBreakSignalsAndSigquitWithoutTheCrashesOrTheSizeLimit) {
  const sigset_t ending = EndingSignals();
  for (const SignalPolicy& policy : TerminatingSignals()) {
    SCOPED_TRACE(SignalName(policy.signal));
    const bool expected = policy.role == SignalRole::kBreak || policy.signal == SIGQUIT;
    EXPECT_EQ(sigismember(&ending, policy.signal) == 1, expected);
  }
  for (int other : {SIGKILL, SIGSTOP, SIGTSTP, SIGCONT, SIGCHLD, SIGWINCH}) {
    EXPECT_EQ(sigismember(&ending, other), 0) << SignalName(other);
  }
}

TEST(EndingSignalsTest, HeldTheyWaitToBeTakenInsteadOfEndingTheProcess) {
  EXPECT_EQ(
      InChild([] {
        HoldEndingSignals();
        ::raise(SIGTERM);
        ::raise(SIGALRM);
        ::raise(SIGRTMIN + 2);
        std::set<int> taken;
        for (int n = 0; n < 3; ++n) taken.insert(TakeEndingSignal());
        return taken == std::set<int>{SIGTERM, SIGALRM, SIGRTMIN + 2} && TakeEndingSignal() == 0;
      }),
      0);
}

TEST(EndingSignalsTest, TakingWaitsUpToItsTimeoutForOneToCome) {
  EXPECT_EQ(InChild([] {
              HoldEndingSignals();
              const auto start = std::chrono::steady_clock::now();
              if (TakeEndingSignal(std::chrono::milliseconds(100)) != 0) return false;
              if (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(100))
                return false;
              // One sent by another process while it waits ends the wait at once.
              const pid_t self = ::getpid();
              if (::fork() == 0) {
                ::usleep(50000);
                ::kill(self, SIGHUP);
                ::_exit(0);
              }
              const int taken = TakeEndingSignal(std::chrono::seconds(30));
              ::wait(nullptr);
              return taken == SIGHUP &&
                     std::chrono::steady_clock::now() - start < std::chrono::seconds(20);
            }),
            0);
}

TEST(EndingSignalsTest, TheIgnoreRoleLeavesAFileOverTheSizeLimitToFailItsWrite) {
  EXPECT_EQ(InChild([] {
              IgnoreSignalsOfRoleIgnore();
              ::raise(SIGXFSZ);
              return true;
            }),
            0);
}

TEST(EndingSignalsTest, SignalNamesAreTheOnesKillGives) {
  EXPECT_EQ(SignalName(SIGTERM), "SIGTERM");
  EXPECT_EQ(SignalName(SIGINT), "SIGINT");
  EXPECT_EQ(SignalName(SIGPIPE), "SIGPIPE");
  EXPECT_EQ(SignalName(SIGRTMIN), "SIGRTMIN");
  EXPECT_EQ(SignalName(SIGRTMIN + 3), "SIGRTMIN+3");
  EXPECT_EQ(SignalName(SIGRTMAX - 2), "SIGRTMAX-2");
  EXPECT_EQ(SignalName(SIGRTMAX), "SIGRTMAX");
  EXPECT_EQ(SignalName(999), "signal 999");
}

}  // namespace
}  // namespace kesmor::testing
