/*
 * Runs a test body in a forked child on a pseudo-terminal and gathers its output, exit status and
 * final terminal modes. Two pipes order the start: the child reports that its session is up, then
 * waits while the parent callback runs. The parent then drains output and polls for the exit until
 * the child is reaped.
 */
#include "support/pty_child.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace kesmor::testing {
namespace {

// Needs a non-blocking master: the loop ends when read finds nothing waiting or fails, and a
// blocking one would stall the caller.
void Drain(int master, std::string& output) {
  if (master < 0) return;
  char bytes[4096];
  for (;;) {
    ssize_t n = ::read(master, bytes, sizeof bytes);
    if (n <= 0) return;
    output.append(bytes, static_cast<std::size_t>(n));
  }
}

}  // namespace

PtyChildEnd RunOnPty(const std::function<bool(TerminalSession&)>& body,
                     const std::function<void(PtyParent&)>& parent, int storm, const char* term) {
  PtyChildEnd end;
  int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return end;
  const std::string slave_name = ::ptsname(master);
  int started[2];
  int go[2];
  if (::pipe(started) != 0 || ::pipe(go) != 0) return end;
  const pid_t pid = ::fork();
  if (pid < 0) return end;  // and never signal pid -1: that would be every process
  if (pid == 0) {
    ::close(master);
    ::close(started[0]);
    ::close(go[1]);
    rlimit no_core{0, 0};
    ::setrlimit(RLIMIT_CORE, &no_core);
    ::setenv("TERM", term, 1);
    int slave = ::open(slave_name.c_str(), O_RDWR | O_NOCTTY);
    ::dup2(slave, STDIN_FILENO);
    ::dup2(slave, STDOUT_FILENO);
    // Left undestroyed on purpose: the program ends the same way, handlers in place.
    auto* terminal = new TerminalSession;
    char byte = 1;
    (void)!::write(started[1], &byte, 1);
    while (::read(go[0], &byte, 1) < 0 && errno == EINTR) {
    }
    const bool ok = body(*terminal);
    terminal->Restore();
    ::_exit(ok ? 0 : 1);
  }
  ::close(started[1]);
  ::close(go[0]);
  // A child that is gone already must not take the test with it.
  ::signal(SIGPIPE, SIG_IGN);
  // With the parent's write end closed, this read also returns when the child dies before
  // reporting.
  char byte = 1;
  (void)!::read(started[0], &byte, 1);
  ::close(started[0]);
  ::fcntl(master, F_SETFL, O_NONBLOCK);
  PtyParent control{pid, master};
  if (parent) parent(control);
  // The callback may have closed the master and set it to -1, so the copy is taken back before
  // further use.
  master = control.master;
  (void)!::write(go[1], &byte, 1);
  ::close(go[1]);

  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (;;) {
    Drain(master, end.output);  // a full terminal buffer would block the child's writes
    if (::waitpid(pid, &status, WNOHANG) == pid) break;
    // Signals are sent only before waitpid has reaped the child, so the pid cannot yet belong to
    // another process.
    if (std::chrono::steady_clock::now() > deadline) ::kill(pid, SIGKILL);
    if (storm != 0) {
      for (int i = 0; i < 100; ++i) ::kill(pid, storm);
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  // Picks up what was written between the last drain and the exit.
  Drain(master, end.output);
  end.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  if (master >= 0) {
    // The master is still open, so the terminal still exists and its modes can be read through a
    // fresh slave descriptor.
    int slave = ::open(slave_name.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (slave >= 0) {
      end.has_modes = ::tcgetattr(slave, &end.modes) == 0;
      ::close(slave);
    }
    ::close(master);
  }
  return end;
}

}  // namespace kesmor::testing
