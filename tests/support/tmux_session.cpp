/*
 * Drives a command inside a private tmux server and reads back what its pane shows. The
 * constructor writes a small configuration, builds one shell script around the command and starts
 * the server; from then on the methods reach the pane by running the tmux client through Tmux and
 * RunProcess. The command's exit status takes another path, through a file in the work directory
 * that the script writes and ReadStatus polls. The waiting methods repeat a capture or a query
 * through WaitUntil, so they see snapshots and can miss a state that lasts less than one polling
 * interval.
 */
#include "support/tmux_session.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace kesmor::testing {
namespace {

struct ProcessResult {
  int status = -1;
  std::string output;
};

// Runs a program with the arguments, no shell in between, and collects its standard output.
ProcessResult RunProcess(const std::vector<std::string>& arguments) {
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) throw std::runtime_error("pipe failed");
  pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    ::dup2(pipe_fds[1], STDOUT_FILENO);
    ::close(pipe_fds[0]);
    ::close(pipe_fds[1]);
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
      argv.push_back(const_cast<char*>(argument.c_str()));
    // execvp needs a null pointer at the end of the list. It searches PATH, so plain "tmux" is
    // enough.
    argv.push_back(nullptr);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(pipe_fds[1]);
  ProcessResult result;
  char buffer[4096];
  for (;;) {
    // Reading ends when the last write end of the pipe is closed, which is why the parent closed
    // its own copy first; otherwise this loop would never see the end. The output is drained
    // before waitpid, since a child blocked on a full pipe could not exit.
    ssize_t n = ::read(pipe_fds[0], buffer, sizeof buffer);
    if (n > 0) {
      result.output.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      break;
    }
  }
  ::close(pipe_fds[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // Death by a signal becomes -1, which callers treat like any other nonzero status.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

// A quote cannot be escaped inside single quotes, so each one closes the string, adds an escaped
// quote and opens it again: it's becomes 'it'\''s'.
std::string ShellQuote(std::string_view text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

constexpr char kAfterMarker[] = "[after]";

// The process id separates test processes running at the same time, and the counter separates
// sessions within one process. The name serves both as tmux socket name and as the start of the
// work directory's name.
std::string UniqueName() {
  static std::atomic<int> counter{0};
  return "kesmor-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + "-" +
         std::to_string(std::chrono::steady_clock::now().time_since_epoch().count() % 100000);
}

// A file that cannot be opened gives an empty string, which ReadStatus and CommandPids rely on: no
// status yet, and no children.
std::string ReadWholeFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // The condition is tested before the clock, so it is checked at least once even with a zero
    // timeout, and once more after the last sleep.
    if (condition()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

TmuxSession::TmuxSession(const std::string& command, TmuxOptions options)
    : socket_(UniqueName()),
      columns_(options.columns),
      rows_(options.rows),
      has_after_(!options.after.empty()) {
  // mkdtemp replaces the six X characters in place, so the string must be writable, and it holds
  // the real directory name afterwards.
  std::string work_template =
      (std::filesystem::temp_directory_path() / (socket_ + "-XXXXXX")).string();
  if (::mkdtemp(work_template.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  work_ = work_template;

  {
    // The inner block closes the stream, and so writes the settings to disk, before tmux is
    // started and reads them.
    std::ofstream config(work_ / "tmux.conf");
    config << "set -g status off\n"
           << "set -g default-shell /bin/sh\n"
           << "set -g default-terminal " << options.term << "\n"
           << "set -g escape-time 0\n"
           << "set -g history-limit 0\n";
  }

  // Ctrl+C goes to the whole foreground group, this shell included: it must survive to report the
  // command's status. (A trap with a command is reset to the default in the command itself.)
  std::string script = "trap : INT; ";
  for (const auto& [name, value] : options.environment)
    script += "export " + name + "=" + ShellQuote(value) + "; ";
  // A subshell, so that an `exit` in the command ends only the command.
  script += "( " + command + "\n); echo \"[exit $?]\" > " +
            ShellQuote((work_ / "status").string()) + "; ";
  // The marker line shows when everything before it has reached the pane.
  if (!options.after.empty()) script += options.after + "; echo " + ShellQuote(kAfterMarker) + "; ";
  // The shell then stays (silently) so that the last screen can be captured; a dead pane's notice
  // would scroll it.
  script += "exec sleep 86400";

  std::string directory = options.directory.empty() ? std::filesystem::current_path().string()
                                                    : options.directory.string();
  Tmux({"-f", (work_ / "tmux.conf").string(), "new-session", "-d", "-s", "kesmor", "-x",
        std::to_string(options.columns), "-y", std::to_string(options.rows), "-c", directory,
        script});
  server_started_ = true;
}

TmuxSession::~TmuxSession() {
  // The result is not examined, so a server that has already gone away raises no error here.
  if (server_started_) RunProcess({"tmux", "-L", socket_, "kill-server"});
  std::error_code ignored;
  std::filesystem::remove_all(work_, ignored);
}

bool TmuxSession::Available() { return RunProcess({"tmux", "-V"}).status == 0; }

std::string TmuxSession::Tmux(std::vector<std::string> arguments) const {
  // Every call names the private socket, which keeps it away from a tmux server the user may be
  // running. -u makes the client treat the terminal as UTF-8.
  arguments.insert(arguments.begin(), {"tmux", "-u", "-L", socket_});
  ProcessResult result = RunProcess(arguments);
  if (result.status != 0) {
    std::string line;
    for (const std::string& argument : arguments) line += argument + " ";
    throw std::runtime_error("tmux failed (" + std::to_string(result.status) + "): " + line);
  }
  return result.output;
}

void TmuxSession::SendText(std::string_view text) {
  // -l switches off the lookup of key names, so "Enter" is typed as five letters here, while
  // SendKey presses the key.
  Tmux({"send-keys", "-t", "kesmor", "-l", std::string(text)});
}

void TmuxSession::SendKey(std::string_view key_name) {
  Tmux({"send-keys", "-t", "kesmor", std::string(key_name)});
}

void TmuxSession::SendBytes(std::string_view bytes) {
  std::vector<std::string> arguments = {"send-keys", "-t", "kesmor", "-H"};
  for (char byte : bytes) {
    char hex[3];
    // The cast keeps bytes from 0x80 up from being sign-extended to more than two digits where
    // char is signed. Escape, '[' and 'A' are passed as the arguments 1b, 5b and 41.
    std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(byte));
    arguments.push_back(hex);
  }
  Tmux(arguments);
}

std::string TmuxSession::Capture(bool with_colours) const {
  std::vector<std::string> arguments = {"capture-pane", "-p", "-N", "-t", "kesmor"};
  if (with_colours) arguments.push_back("-e");
  std::string text = Tmux(arguments);
  // Only the final line end is removed; any blank rows before it belong to the screen.
  if (!text.empty() && text.back() == '\n') text.pop_back();
  if (with_colours) return text;
  // tmux leaves out the never-written cells at a row's end, and an empty last row; give every row
  // its full width and the pane all its rows.
  std::string padded;
  std::istringstream lines(text);
  int count = 0;
  for (std::string row; std::getline(lines, row); ++count) {
    if (count > 0) padded += '\n';
    padded += Padded(row);
  }
  // If tmux returned 23 rows of a 25-row pane, `count` is 23 here and two blank rows are added.
  // The separator is left out only when no row came before.
  for (; count < rows_; ++count) padded += (count > 0 ? "\n" : "") + Padded("");
  return padded;
}

std::string TmuxSession::Row(int row) const {
  // tmux numbers the visible rows from 0, so row 1 is asked for as 0. Negative numbers would mean
  // history lines.
  std::string line = Tmux({"capture-pane", "-p", "-N", "-t", "kesmor", "-S",
                           std::to_string(row - 1), "-E", std::to_string(row - 1)});
  if (!line.empty() && line.back() == '\n') line.pop_back();
  return Padded(line);
}

::testing::AssertionResult TmuxSession::WaitForText(std::string_view text,
                                                    std::chrono::milliseconds timeout) const {
  std::string pane;
  // The last capture is kept in `pane`, so a failure shows the very screen that was searched. Rows
  // are joined by '\n', so a text that wraps onto the next row is not found unless it contains
  // that break.
  if (WaitUntil([&] { return (pane = Capture()).find(text) != std::string::npos; }, timeout)) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "the pane never showed \"" << text << "\"; it shows:\n"
                                       << pane;
}

::testing::AssertionResult TmuxSession::WaitForRow(int row, std::string_view expected,
                                                   std::chrono::milliseconds timeout) const {
  return WaitForRows({{row, std::string(expected)}}, timeout);
}

::testing::AssertionResult TmuxSession::WaitForRows(const std::map<int, std::string>& rows,
                                                    std::chrono::milliseconds timeout) const {
  std::vector<std::string> pane;
  auto differs = [&](const auto& row) {
    // The range test comes first and guards the index below. A row outside the pane counts as
    // different, so waiting for one runs into the timeout.
    return row.first < 1 || row.first > static_cast<int>(pane.size()) ||
           pane[static_cast<std::size_t>(row.first - 1)] != row.second;
  };
  // One capture serves all the rows, so they must match on the same screen and not one after
  // another. `pane` keeps that capture for the failure report.
  auto all_match = [&] {
    pane.clear();
    std::istringstream lines(Capture());
    for (std::string line; std::getline(lines, line);) pane.push_back(line);
    return std::none_of(rows.begin(), rows.end(), differs);
  };
  if (WaitUntil(all_match, timeout)) return ::testing::AssertionSuccess();
  ::testing::AssertionResult failure = ::testing::AssertionFailure();
  for (const auto& row : rows) {
    if (!differs(row)) continue;
    failure << "row " << row.first << " is \""
            << (row.first >= 1 && row.first <= static_cast<int>(pane.size())
                    ? pane[static_cast<std::size_t>(row.first - 1)]
                    : std::string("(none)"))
            << "\"\n   instead of \"" << row.second << "\"\n";
  }
  failure << "the pane:\n";
  for (const std::string& line : pane) failure << line << "\n";
  return failure;
}

::testing::AssertionResult TmuxSession::WaitForFormat(std::string_view format,
                                                      std::string_view expected,
                                                      std::chrono::milliseconds timeout) const {
  std::string last;
  if (WaitUntil([&] { return (last = Format(format)) == expected; }, timeout)) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure()
         << format << " stayed \"" << last << "\" instead of \"" << expected << "\"; the pane:\n"
         << Capture();
}

::testing::AssertionResult TmuxSession::WaitForBell(std::chrono::milliseconds timeout) const {
  if (WaitUntil([&] { return BellRang(); }, timeout)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "the bell never rang; the pane:\n" << Capture();
}

std::optional<int> TmuxSession::ReadStatus() const {
  std::string status = ReadWholeFile(work_ / "status");
  int value = 0;
  // The shell creates the file before echo writes to it, so a poll may find it empty; the scan
  // then fails and the result is "not ended yet".
  if (std::sscanf(status.c_str(), "[exit %d]", &value) != 1) return std::nullopt;
  return value;
}

std::optional<int> TmuxSession::WaitForExit(std::chrono::milliseconds timeout) {
  std::optional<int> status;
  // The outcome of the wait itself is not needed, because `status` is still empty after a timeout.
  WaitUntil([&] { return (status = ReadStatus()).has_value(); }, timeout);
  return status;
}

::testing::AssertionResult TmuxSession::WaitForAfter(std::chrono::milliseconds timeout) {
  // The marker is printed after the output of `after`, so seeing it means that output has reached
  // the pane. The status file would be too early a sign.
  if (has_after_) return WaitForText(kAfterMarker, timeout);
  if (WaitForExit(timeout)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "the command never ended; the pane:\n" << Capture();
}

std::string TmuxSession::Padded(std::string row) const {
  // Columns are counted in characters, not UTF-8 bytes.
  int width = 0;
  // Bytes of the form 10xxxxxx continue a UTF-8 character and are not counted: "é" is the bytes C3
  // A9 and adds 1. Each character counts as one column, and a row already at full width is
  // returned unchanged.
  for (char c : row) width += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  if (width < columns_) row.append(static_cast<std::size_t>(columns_ - width), ' ');
  return row;
}

void TmuxSession::Resize(int columns, int rows) {
  // Padded and Capture take the pane's size from these fields, so they must follow every resize.
  columns_ = columns;
  rows_ = rows;
  Tmux(
      {"resize-window", "-t", "kesmor", "-x", std::to_string(columns), "-y", std::to_string(rows)});
}

bool TmuxSession::BellRang() const { return Format("#{window_bell_flag}") == "1"; }

std::string TmuxSession::Format(std::string_view format) const {
  std::string text = Tmux({"display-message", "-p", "-t", "kesmor", std::string(format)});
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

int TmuxSession::pane_pid() const {
  return std::atoi(Tmux({"display-message", "-p", "-t", "kesmor", "#{pane_pid}"}).c_str());
}

// Walks the process tree from the pane's own process, using the children lists that Linux keeps
// under /proc. Each process found is both reported and queued as a parent, so grandchildren are
// included, while the pane's own process is not. One that ends during the walk has no list left to
// read and simply adds no children.
std::vector<int> TmuxSession::CommandPids() const {
  std::vector<int> pids;
  std::vector<int> parents = {pane_pid()};
  while (!parents.empty()) {
    int parent = parents.back();
    parents.pop_back();
    std::istringstream children(ReadWholeFile("/proc/" + std::to_string(parent) + "/task/" +
                                              std::to_string(parent) + "/children"));
    for (int pid; children >> pid;) {
      pids.push_back(pid);
      parents.push_back(pid);
    }
  }
  return pids;
}

}  // namespace kesmor::testing
