/*
 * Starts the built program, or a shell line, as a child process and turns its end into one status
 * number. The constructor prepares argv and the environment, forks and execs; Wait then polls for
 * the end and reads back the two temporary files that the child wrote to. Using files rather than
 * pipes means a child with much output never blocks on a reader. RunSubcommand does both steps in
 * one call.
 */
#include "support/subcommand_run.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <stdexcept>
#include <string_view>
#include <thread>

extern char** environ;

namespace kesmor::testing {
namespace {

// The rewind is needed because the child's descriptors share this file's offset, which stands at
// the end of what the child wrote.
std::string ReadAll(std::FILE* file) {
  std::string bytes;
  std::rewind(file);
  char piece[4096];
  for (std::size_t got; (got = std::fread(piece, 1, sizeof piece, file)) > 0;)
    bytes.append(piece, got);
  return bytes;
}

}  // namespace

RunningSubcommand::RunningSubcommand(const std::string& binary,
                                     const std::filesystem::path& directory,
                                     const std::vector<std::string>& arguments,
                                     const std::vector<int>& pending,
                                     const std::vector<std::string>& settings,
                                     const std::function<void()>& in_child)
    : out_(std::tmpfile()), errors_(std::tmpfile()) {
  if (out_ == nullptr || errors_ == nullptr) throw std::runtime_error("tmpfile failed");
  // The compared name keeps its '=', so the setting "HOME=/x" replaces "HOME=/root" but leaves
  // "HOMEDIR=/y" alone.
  auto set_anew = [&settings](std::string_view each) {
    for (const std::string& setting : settings) {
      const std::string_view name = std::string_view(setting).substr(0, setting.find('=') + 1);
      if (each.starts_with(name)) return true;
    }
    return false;
  };
  std::vector<std::string> environment;
  for (char** each = environ; *each != nullptr; ++each) {
    // An inherited TERM is dropped here, but one given in `settings` still gets in, as those are
    // appended afterwards.
    if (std::strncmp(*each, "TERM=", 5) != 0 && !set_anew(*each)) environment.emplace_back(*each);
  }
  environment.insert(environment.end(), settings.begin(), settings.end());
  std::vector<char*> argv = {const_cast<char*>(binary.c_str())};
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  // Pointers are taken only once `environment` is complete, since a later insertion could move the
  // strings.
  std::vector<char*> envp;
  for (std::string& each : environment) envp.push_back(each.data());
  envp.push_back(nullptr);
  const std::string where = directory.string();
  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    const int none = ::open("/dev/null", O_RDONLY);
    ::dup2(none, 0);
    ::dup2(::fileno(out_), 1);
    ::dup2(::fileno(errors_), 2);
    // A relative `binary` is looked up after this chdir, so from `directory`. Status 126 means the
    // setup failed, 127 that the exec did.
    if (::chdir(where.c_str()) != 0) ::_exit(126);
    // Opened with this process's rights: whoever `in_child` makes it need not reach the build.
    const int program = in_child ? ::open(argv[0], O_RDONLY | O_CLOEXEC) : -1;
    if (in_child) {
      if (program < 0) ::_exit(126);
      in_child();
    }
    // Blocking must come before raising, or a signal's default action could end the child here.
    // The mask and the pending signals both survive the exec.
    sigset_t blocked;
    sigemptyset(&blocked);
    for (int signal_number : pending) sigaddset(&blocked, signal_number);
    ::sigprocmask(SIG_BLOCK, &blocked, nullptr);
    for (int signal_number : pending) ::raise(signal_number);
    if (program >= 0) {
      ::fexecve(program, argv.data(), envp.data());
    } else {
      ::execve(argv[0], argv.data(), envp.data());
    }
    ::_exit(127);
  }
}

RunningSubcommand::~RunningSubcommand() {
  if (pid_ > 0 && !reaped_) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  std::fclose(out_);
  std::fclose(errors_);
}

SubcommandEnd RunningSubcommand::Wait() {
  SubcommandEnd end;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  int raw = 0;
  for (;;) {
    const pid_t got = ::waitpid(pid_, &raw, WNOHANG);
    if (got == pid_) break;
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &raw, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // Keeps the destructor from killing a process id that the system may have given to another
  // process.
  reaped_ = true;
  // A run killed at the deadline gives 128 + 9 = 137.
  end.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
  end.out = ReadAll(out_);
  end.errors = ReadAll(errors_);
  return end;
}

SubcommandEnd RunSubcommand(const std::string& binary, const std::filesystem::path& directory,
                            const std::vector<std::string>& arguments,
                            const std::vector<std::string>& settings) {
  RunningSubcommand run(binary, directory, arguments, {}, settings);
  return run.Wait();
}

int RunShell(const std::filesystem::path& directory, const std::string& command) {
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    if (::chdir(directory.c_str()) != 0) ::_exit(126);
    ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  // Unlike Wait, this has no deadline.
  int raw = 0;
  ::waitpid(pid, &raw, 0);
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
}

std::string ShellQuoted(const std::string& text) { return "'" + text + "'"; }

}  // namespace kesmor::testing
