#ifndef KESMOR_TESTS_SUPPORT_TMUX_SESSION_H_
#define KESMOR_TESTS_SUPPORT_TMUX_SESSION_H_

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace kesmor::testing {

// How long a wait for the screen, a file or a process holds out before it fails: long enough for
// a machine loaded with other tests, and only spent in full when something is wrong.
inline constexpr std::chrono::milliseconds kWaitTimeout = std::chrono::seconds(30);

// Checks `condition` every few milliseconds until it holds (true) or `timeout` has passed (false).
bool WaitUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds timeout = kWaitTimeout);

// How a command is started in a tmux pane.
struct TmuxOptions {
  int columns = 80;
  int rows = 25;
  // The command's working directory; the test's current directory when empty.
  std::filesystem::path directory;
  // TERM inside the pane (tmux's own terminal type by default).
  std::string term = "tmux-256color";
  // Exported before the command runs; LC_ALL=C.UTF-8 unless the test says otherwise.
  std::vector<std::pair<std::string, std::string>> environment = {{"LC_ALL", "C.UTF-8"}};
  // A shell command run in the same pane after the command ended (its output can be captured),
  // for example "stty -a" to see the terminal modes the command left behind. A line "[after]"
  // follows its output.
  std::string after;
};

// A command running in a detached tmux session on a private server (its own socket, no user
// configuration, no status line, so the pane is exactly columns x rows). The pane stays when the
// command (and `after`) ended, so its last screen can still be captured. The destructor kills the
// server.
// Every tmux failure throws std::runtime_error.
class TmuxSession {
 public:
  // Starts `command`, a /bin/sh command line.
  explicit TmuxSession(const std::string& command, TmuxOptions options = {});
  ~TmuxSession();
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  // True when a tmux binary can be run (tests skip themselves otherwise).
  static bool Available();

  // Types the text literally, as if pasted key by key (UTF-8 allowed).
  void SendText(std::string_view text);
  // Presses keys by tmux name: "F7", "PPage", "Right", "C-Left", "S-F5", "M-1", "Enter", "C-c".
  void SendKey(std::string_view key_name);
  // Sends the bytes as they are, escape sequences included, as one burst.
  void SendBytes(std::string_view bytes);

  // The pane's text, one line per row padded with blanks to the pane's width, rows joined by '\n'.
  // With colours, the SGR sequences tmux reconstructs stay in the text, unpadded (capture-pane -e).
  std::string Capture(bool with_colours = false) const;
  // One row of the pane, from 1, padded like Capture's.
  std::string Row(int row) const;

  // Waits until the pane shows `text` somewhere; the failure shows the pane.
  ::testing::AssertionResult WaitForText(std::string_view text,
                                         std::chrono::milliseconds timeout = kWaitTimeout) const;
  // Waits until row `row` (from 1, padded like Row's) is `expected`; the failure names the row as
  // it last was and shows the pane.
  ::testing::AssertionResult WaitForRow(int row, std::string_view expected,
                                        std::chrono::milliseconds timeout = kWaitTimeout) const;
  // Waits until every row given (from 1, padded like Row's) is its text at the same time, as one
  // wait; the failure names each row that differed at the end and shows the pane.
  ::testing::AssertionResult WaitForRows(const std::map<int, std::string>& rows,
                                         std::chrono::milliseconds timeout = kWaitTimeout) const;
  // Waits until the tmux format (see Format) expands to `expected`; the failure shows the last
  // expansion and the pane.
  ::testing::AssertionResult WaitForFormat(std::string_view format, std::string_view expected,
                                           std::chrono::milliseconds timeout = kWaitTimeout) const;
  // Waits until the command has rung the bell (see BellRang).
  ::testing::AssertionResult WaitForBell(std::chrono::milliseconds timeout = kWaitTimeout) const;
  // Waits until the command has ended and gives its exit status, or nothing on timeout.
  std::optional<int> WaitForExit(std::chrono::milliseconds timeout = kWaitTimeout);
  // Waits until the command ended and the `after` command, if any, has finished and its output
  // is on the pane (up to the "[after]" line); the failure shows the pane.
  ::testing::AssertionResult WaitForAfter(std::chrono::milliseconds timeout = kWaitTimeout);

  // Resizes the window (and so the pane).
  void Resize(int columns, int rows);

  // True once the command rang the terminal bell (tmux's bell flag; it stays set).
  bool BellRang() const;
  // A tmux format expanded for the pane, e.g. "#{cursor_flag}" (1 while the cursor shows),
  // "#{alternate_on}", "#{cursor_x},#{cursor_y}" (from 0).
  std::string Format(std::string_view format) const;

  // The process id of the pane's shell; the command runs as its child.
  int pane_pid() const;
  // The process ids of everything the pane's shell started and is still running (the command and
  // its children), empty once the command ended.
  std::vector<int> CommandPids() const;

  const std::string& socket_name() const { return socket_; }

 private:
  std::string Tmux(std::vector<std::string> arguments) const;
  std::optional<int> ReadStatus() const;
  std::string Padded(std::string row) const;

  std::string socket_;
  std::filesystem::path work_;  // the private config, status and marker files
  int columns_;
  int rows_;
  bool has_after_;
  bool server_started_ = false;
};

}  // namespace kesmor::testing

#endif  // KESMOR_TESTS_SUPPORT_TMUX_SESSION_H_
