#ifndef KESMOR_TESTS_SUPPORT_READ_GATE_H_
#define KESMOR_TESTS_SUPPORT_READ_GATE_H_

#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <mutex>
#include <thread>

#include "support/tmux_session.h"

namespace kesmor::testing {

// Holds every read of one file by other processes at the gate until the test lets it through
// (the kernel's fanotify permission events), so a copy from it runs as slowly as a test needs,
// step by step, without large files or a file-system mount. Making one needs CAP_SYS_ADMIN.
// Every failure to set it up throws std::runtime_error; the destructor lets every read through.
class ReadGate {
 public:
  explicit ReadGate(const std::filesystem::path& file);
  ~ReadGate();
  ReadGate(const ReadGate&) = delete;
  ReadGate& operator=(const ReadGate&) = delete;

  // True when this process may make a gate (tests skip themselves otherwise).
  static bool Available();

  // Waits until a read is held at the gate; false after `timeout`.
  bool WaitForReader(std::chrono::milliseconds timeout = kWaitTimeout);
  // Lets the read held through (the next one to come, when none is held yet).
  void Pass();
  // Waits for a read and lets it through once it has been held for `hold`: a source that takes
  // that long for one piece. False when no read came within kWaitTimeout.
  bool PassAfter(std::chrono::milliseconds hold);
  // Lets every read through, now and from now on.
  void Open();

 private:
  struct Held {
    int fd;
    std::chrono::steady_clock::time_point since;
  };
  void Serve();
  void Answer(int fd);
  // A signal restarts a held read, which then comes again as a new one: of the reads held, only
  // the last is still waiting, and letting all of them through lets exactly that one go.
  void AnswerHeld();

  int fanotify_ = -1;
  int stop_[2] = {-1, -1};
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Held> held_;
  int passes_ = 0;  // reads to let through as they come
  bool open_ = false;
  std::thread server_;
};

}  // namespace kesmor::testing

#endif  // KESMOR_TESTS_SUPPORT_READ_GATE_H_
