// A changing subcommand and the signals, through the real program: every signal asking it to end
// waits for its unit, or ends the wait for the lock, and ends it with status 255 and one line
// saying whether the command was done; a file grown past the size limit is a full disk.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "store/board_directory.h"
#include "store/board_lock.h"
#include "support/frozen_unit.h"
#include "support/headless.h"
#include "support/subcommand_run.h"
#include "support/tmux_session.h"

namespace kesmor::testing {
namespace {

using Files = std::vector<std::pair<std::string, std::string>>;

// Slot n holds bulletin bulletin_at[n]: its description and both its files, each `size` bytes.
void WriteBoard(const TempBoard& board, const std::map<int, int>& bulletin_at,
                std::size_t size = std::size_t{1} << 20) {
  board.WriteFile("KESMOR.CFG", "Yes\r\nNo\r\nSignal test\r\n0;33;44\r\n0;30;47\r\n");
  std::string table;
  for (int n = 1; n <= 20; ++n) {
    const auto it = bulletin_at.find(n);
    std::string line =
        it == bulletin_at.end() ? std::string(30, '.') : "Bulletin " + std::to_string(it->second);
    line.resize(30, ' ');
    table += line + "\r\n";
    if (it == bulletin_at.end()) continue;
    for (const char* kind : {".BBS", ".CLR"}) {
      board.WriteFile("BULLET" + std::to_string(n) + kind,
                      "Bulletin " + std::to_string(it->second) + kind + std::string(size, *kind));
    }
  }
  board.WriteFile("KESMOR.DAT", table);
}

Files BoardFiles(const std::map<int, int>& bulletin_at, std::size_t size = std::size_t{1} << 20) {
  TempBoard board;
  WriteBoard(board, bulletin_at, size);
  return board.Files();
}

// The number of the system call the process waits in, -1 when it runs or is gone.
long WaitingIn(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/syscall");
  long number = -1;
  in >> number;
  return number;
}

// A signal whose default action ends the process, and the name the program gives it.
struct EndingSignal {
  int number;
  std::string name;
};

// Every kind of them: those the subcommands always held, those they did not (the timers, SIGPIPE,
// SIGXCPU, the real-time signals, ...).
std::vector<EndingSignal> EndingSignals() {
  std::vector<EndingSignal> signals = {
      {SIGINT, "SIGINT"},
      {SIGTERM, "SIGTERM"},
      {SIGHUP, "SIGHUP"},
      {SIGQUIT, "SIGQUIT"},
      {SIGUSR1, "SIGUSR1"},
      {SIGUSR2, "SIGUSR2"},
      {SIGPIPE, "SIGPIPE"},
      {SIGALRM, "SIGALRM"},
      {SIGVTALRM, "SIGVTALRM"},
      {SIGPROF, "SIGPROF"},
      {SIGIO, "SIGIO"},
      {SIGXCPU, "SIGXCPU"},
      {SIGSTKFLT, "SIGSTKFLT"},
      {SIGPWR, "SIGPWR"},
      {SIGRTMIN, "SIGRTMIN"},
      {SIGRTMIN + 1, "SIGRTMIN+1"},
      {SIGRTMAX - 1, "SIGRTMAX-1"},
      {SIGRTMAX, "SIGRTMAX"},
  };
  return signals;
}

void PrintTo(const EndingSignal& signal, std::ostream* out) { *out << signal.name; }

std::string Line(const EndingSignal& signal, const std::string& outcome) {
  return "kesmor: ended by signal " + std::to_string(signal.number) + " (" + signal.name +
         "): " + outcome + "\n";
}

class HeldSignalTest : public ::testing::TestWithParam<EndingSignal> {};

// Sent in the middle of a pack's unit, the signal waits: the pack and the menus after it are done,
// every file in place and nothing of the units left, and the status and line say so.
TEST_P(HeldSignalTest, InTheMiddleOfAUnitItWaitsAndTheLineSaysTheCommandWasDone) {
  const EndingSignal& signal = GetParam();
  TempBoard board;
  WriteBoard(board, {{2, 2}, {4, 4}, {6, 6}, {8, 8}});
  RunningSubcommand run(KESMOR_BINARY, board.board_path(), {"pack", "--menus"});
  ASSERT_TRUE(StopWhenJournal(run.pid(), board.board_path(), [](const std::string& journal) {
    return journal.find("committed") == std::string::npos &&
           std::count(journal.begin(), journal.end(), '\n') >= 3;
  })) << "the pack ended before its unit was seen";
  ::kill(run.pid(), signal.number);
  ::kill(run.pid(), SIGCONT);
  const SubcommandEnd end = run.Wait();
  EXPECT_EQ(end.status, 255) << end.errors;
  EXPECT_EQ(end.errors, Line(signal, "the command was done"));
  EXPECT_EQ(end.out, "");
  Files files = board.Files();
  EXPECT_EQ(std::erase_if(files,
                          [](const auto& file) {
                            return file.first == "BULLETIN.BBS" || file.first == "BULLETIN.CLR";
                          }),
            2u);
  EXPECT_EQ(files, BoardFiles({{1, 2}, {2, 4}, {3, 6}, {4, 8}}));
}

// Sent while the subcommand waits for the board another program holds, the signal ends the wait
// at once, nothing changed.
TEST_P(HeldSignalTest, WhileTheLockIsAwaitedItEndsTheWaitAndNothingIsChanged) {
  const EndingSignal& signal = GetParam();
  TempBoard board;
  WriteBoard(board, {{1, 1}, {2, 2}}, 64);
  const Files before = board.Files();
  BoardLock other;
  ASSERT_TRUE(other.Acquire(BoardDirectory(board.board_path())).taken());
  RunningSubcommand run(KESMOR_BINARY, board.board_path(), {"swap", "1", "2", "--wait", "60"});
  // Waiting between its tries for the lock, in whichever system call it waits in.
  ASSERT_TRUE(WaitUntil([&] {
    const long call = WaitingIn(run.pid());
    return call == SYS_rt_sigtimedwait || call == SYS_clock_nanosleep;
  }));
  const auto sent = std::chrono::steady_clock::now();
  ::kill(run.pid(), signal.number);
  const SubcommandEnd end = run.Wait();
  EXPECT_LT(std::chrono::steady_clock::now() - sent, std::chrono::seconds(10));
  EXPECT_EQ(end.status, 255) << end.errors;
  EXPECT_EQ(end.errors, Line(signal, "nothing was changed"));
  EXPECT_EQ(board.Files(), before);
}

INSTANTIATE_TEST_SUITE_P(EveryKind, HeldSignalTest, ::testing::ValuesIn(EndingSignals()),
                         [](const ::testing::TestParamInfo<EndingSignal>& param_info) {
                           std::string name = param_info.param.name;
                           std::replace(name.begin(), name.end(), '+', 'p');
                           std::replace(name.begin(), name.end(), '-', 'm');
                           return name;
                         });

// A signal already there when the subcommand starts: the command is not begun, whether the board
// would have taken it or refused it, and the one line says nothing was changed.
TEST(SubcommandSignalsTest, ASignalBeforeTheCommandBeginsLeavesItUndone) {
  struct Case {
    std::vector<std::string> arguments;
  };
  const Case cases[] = {{{"swap", "1", "2"}}, {{"delete", "3"}}, {{"pack", "--menus"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments[0]);
    TempBoard board;
    WriteBoard(board, {{1, 1}, {2, 2}, {4, 4}}, 64);
    const Files before = board.Files();
    RunningSubcommand run(KESMOR_BINARY, board.board_path(), c.arguments, {SIGTERM});
    const SubcommandEnd end = run.Wait();
    EXPECT_EQ(end.status, 255) << end.errors;
    EXPECT_EQ(end.errors, "kesmor: ended by signal 15 (SIGTERM): nothing was changed\n");
    EXPECT_EQ(board.Files(), before);
  }
}

// Over the size limit (ulimit -f) a write fails as on a full disk, as it does at the keys: a
// file command puts its unit back (status 74), a menu file ends with error 101; neither leaves a
// hidden file behind.
TEST(SubcommandSignalsTest, AFileOverTheSizeLimitIsAFullDisk) {
  TempDirectory elsewhere;
  const std::filesystem::path big = elsewhere.path() / "big.txt";
  {
    std::ofstream out(big, std::ios::binary);
    out << std::string(100000, 'x');
  }
  const std::filesystem::path errors = elsewhere.path() / "errors";
  const std::string program = ShellQuoted(KESMOR_BINARY);
  struct Case {
    std::string command;
    int status;
    std::string line;  // the start of what it says
  };
  const Case cases[] = {
      {"ulimit -f 64; exec " + program + " add 3 'Big one' " + ShellQuoted(big.string()), 74,
       "kesmor: a file command failed (a read-only file, a full disk or an I/O error): the board "
       "is as it was\n"},
      {"ulimit -f 64; exec " + program + " insert 1 'Big one' " + ShellQuoted(big.string()) +
           " --menus",
       74,
       "kesmor: a file command failed (a read-only file, a full disk or an I/O error): the board "
       "is as it was\n"},
      {"ulimit -f 1; exec " + program + " menus", 101, "Runtime error 101 at 0410:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    TempBoard board;
    WriteBoard(board, {{1, 1}, {2, 2}}, 64);
    const Files before = board.Files();
    // The standard error goes where no size limit applies to it.
    EXPECT_EQ(RunShell(board.board_path(), c.command + " 2>" + ShellQuoted(errors.string())),
              c.status);
    std::ifstream said(errors, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(said)), {});
    EXPECT_TRUE(text.starts_with(c.line)) << text;
    EXPECT_EQ(board.Files(), before);
  }
}

}  // namespace
}  // namespace kesmor::testing
