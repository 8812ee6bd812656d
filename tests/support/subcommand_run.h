#ifndef KESMOR_TESTS_SUPPORT_SUBCOMMAND_RUN_H_
#define KESMOR_TESTS_SUPPORT_SUBCOMMAND_RUN_H_

#include <sys/types.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace kesmor::testing {

// How a run of the built program ended: its exit status (128 + the signal when one ended it), and
// what it wrote to its standard output and error.
struct SubcommandEnd {
  int status = -1;
  std::string out;
  std::string errors;
};

// The built program started as a script starts it: in `directory`, with `arguments`, standard
// input /dev/null, standard output and error in files, and TERM unset, as under cron. No shell
// reads the arguments. The `pending` signals are blocked and raised before the program starts, so
// it starts with them blocked and pending, as if each had come at its first instruction. Each of
// `settings` ("NAME=value") is put in its environment, in place of one of the same name.
class RunningSubcommand {
 public:
  // `in_child`, when given, runs in the child once its streams and directory are set, just before
  // the exec: the program is then opened beforehand and started from that descriptor, so that
  // `in_child` may take other ids or limits. It ends the child itself (_exit) when it fails.
  RunningSubcommand(const std::string& binary, const std::filesystem::path& directory,
                    const std::vector<std::string>& arguments, const std::vector<int>& pending = {},
                    const std::vector<std::string>& settings = {},
                    const std::function<void()>& in_child = {});
  ~RunningSubcommand();
  RunningSubcommand(const RunningSubcommand&) = delete;
  RunningSubcommand& operator=(const RunningSubcommand&) = delete;

  pid_t pid() const { return pid_; }
  // Waits for the end (at most 60 seconds, then kills it) and gives it.
  SubcommandEnd Wait();

 private:
  pid_t pid_ = -1;
  std::FILE* out_ = nullptr;
  std::FILE* errors_ = nullptr;
  bool reaped_ = false;
};

// Runs the program to its end (RunningSubcommand) and gives the end.
SubcommandEnd RunSubcommand(const std::string& binary, const std::filesystem::path& directory,
                            const std::vector<std::string>& arguments,
                            const std::vector<std::string>& settings = {});

// Runs a /bin/sh command line in `directory`, with this process's standard streams, and gives its
// exit status (128 + the signal that ended it).
int RunShell(const std::filesystem::path& directory, const std::string& command);

// The text quoted for /bin/sh (it holds no single quote).
std::string ShellQuoted(const std::string& text);

}  // namespace kesmor::testing

#endif  // KESMOR_TESTS_SUPPORT_SUBCOMMAND_RUN_H_
