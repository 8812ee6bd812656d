/*
 * Freezes a running process at a chosen point of its work, judged by the journal file it keeps on
 * the board. StopWhenJournal alternates SIGSTOP and SIGCONT, and reads the journal only once /proc
 * shows the process stopped, so the text cannot change under the check.
 */
#include "support/frozen_unit.h"

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "support/tmux_session.h"

namespace kesmor::testing {
namespace {

std::string Bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// 'T' once stopped; 'Z' or gone once ended.
char State(pid_t pid) {
  const std::string stat = Bytes("/proc/" + std::to_string(pid) + "/stat");
  // The command name stands in parentheses and may itself hold a `)`, so the last one is sought:
  // in `7 (a) b) T 1` the state is `T`.
  const std::size_t name_end = stat.rfind(')');
  if (name_end == std::string::npos || name_end + 2 >= stat.size()) return 'X';
  return stat[name_end + 2];
}

}  // namespace

std::string JournalText(const std::filesystem::path& board) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(board, error)) {
    if (entry.path().filename().string().starts_with(".KESMOR.kesmor-journal-")) {
      return Bytes(entry.path());
    }
  }
  return "";
}

bool StopWhenJournal(pid_t pid, const std::filesystem::path& board,
                     const std::function<bool(const std::string& journal)>& reached) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < deadline) {
    ::kill(pid, SIGSTOP);
    if (!WaitUntil([&] {
          // SIGSTOP takes effect some time after kill returns. The ended states also finish the
          // wait, since such a process will not stop.
          const char state = State(pid);
          return state == 'T' || state == 't' || state == 'Z' || state == 'X';
        })) {
      return false;
    }
    const char state = State(pid);
    if (state == 'Z' || state == 'X') return false;
    if (reached(JournalText(board))) return true;
    ::kill(pid, SIGCONT);
    // A journal state that comes and goes within one such run is not seen.
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return false;
}

}  // namespace kesmor::testing
