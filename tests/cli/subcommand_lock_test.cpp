// Subcommands beside other programs on one board: a board in use refuses a script at once or
// after --wait; two scripts at once lose nothing; a script killed in the middle of its unit leaves
// a board the full-screen program recovers; and the full-screen program meeting a board that a
// script holds ends as it always has, naming the script's process.
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>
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

// Slot n holds bulletin bulletin_at[n]: its description and both its files, each its own.
void WriteBoard(const TempBoard& board, const std::map<int, int>& bulletin_at) {
  board.WriteFile("KESMOR.CFG", "Yes\r\nNo\r\nLock test\r\n0;33;44;\r\n0;30;47;\r\n");
  std::string table;
  for (int n = 1; n <= 20; ++n) {
    const auto it = bulletin_at.find(n);
    std::string line =
        it == bulletin_at.end() ? std::string(30, '.') : "Bulletin " + std::to_string(it->second);
    line.resize(30, ' ');
    table += line + "\r\n";
    if (it == bulletin_at.end()) continue;
    for (const char* kind : {".BBS", ".CLR"}) {
      board.WriteFile(
          "BULLET" + std::to_string(n) + kind,
          "Bulletin " + std::to_string(it->second) + kind + std::string(1 << 20, *kind));
    }
  }
  board.WriteFile("KESMOR.DAT", table);
}

Files BoardFiles(const std::map<int, int>& bulletin_at) {
  TempBoard board;
  WriteBoard(board, bulletin_at);
  return board.Files();
}

// The name of the user running the tests, who runs the scripts too.
std::string UserName() {
  const passwd* entry = ::getpwuid(::geteuid());
  return entry != nullptr ? entry->pw_name : std::to_string(::geteuid());
}

// The number of the system call the process waits in, -1 when it runs or is gone.
long WaitingIn(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/syscall");
  long number = -1;
  in >> number;
  return number;
}

TEST(SubcommandLockTest, ABoardInUseIsRefusedAtOnceInOneLine) {
  TempBoard board;
  WriteBoard(board, {{1, 1}, {2, 2}});
  const Files before = board.Files();
  BoardLock other;
  ASSERT_TRUE(other.Acquire(BoardDirectory(board.board_path())).taken());
  const auto start = std::chrono::steady_clock::now();
  const SubcommandEnd run = RunSubcommand(KESMOR_BINARY, board.board_path(), {"swap", "1", "2"});
  EXPECT_EQ(run.status, 75);
  // This test's own process holds it.
  const std::string holder = ", process " + std::to_string(::getpid()) + " of user " + UserName();
  EXPECT_EQ(run.errors, "kesmor: the board " + board.board_path().string() +
                            " is in use by another program" + holder + "\n");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_EQ(board.Files(), before);

  const SubcommandEnd waited =
      RunSubcommand(KESMOR_BINARY, board.board_path(), {"swap", "1", "2", "--wait", "0.3"});
  EXPECT_EQ(waited.status, 75);
  EXPECT_EQ(waited.errors, "kesmor: the board " + board.board_path().string() +
                               " is in use by another program" + holder + " (waited 0.3 s)\n");
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
  EXPECT_EQ(board.Files(), before);
}

TEST(SubcommandLockTest, WithWaitItTakesTheBoardOnceItIsFree) {
  TempBoard board;
  WriteBoard(board, {{1, 1}, {2, 2}});
  auto other = std::make_unique<BoardLock>();
  ASSERT_TRUE(other->Acquire(BoardDirectory(board.board_path())).taken());
  RunningSubcommand run(KESMOR_BINARY, board.board_path(), {"swap", "1", "2", "--wait", "60"});
  // Between its tries for the lock it waits for a signal asking it to end, and for nothing else.
  ASSERT_TRUE(WaitUntil([&] { return WaitingIn(run.pid()) == SYS_rt_sigtimedwait; }));
  EXPECT_EQ(board.Files(), BoardFiles({{1, 1}, {2, 2}}));
  other.reset();
  const SubcommandEnd end = run.Wait();
  EXPECT_EQ(end.status, 0) << end.errors;
  EXPECT_EQ(board.Files(), BoardFiles({{1, 2}, {2, 1}}));
}

// Two scripts on one board at once: with --wait both do their work; without, each either does
// it or is refused as busy, and the board holds exactly the work done.
TEST(SubcommandLockTest, TwoAtOnceLoseNothing) {
  for (bool wait : {true, false}) {
    TempBoard board;
    WriteBoard(board, {{1, 1}, {2, 2}, {4, 4}, {5, 5}});
    std::vector<std::string> first = {"swap", "1", "2"};
    std::vector<std::string> second = {"swap", "4", "5"};
    if (wait) {
      first.insert(first.end(), {"--wait", "60"});
      second.insert(second.end(), {"--wait", "60"});
    }
    RunningSubcommand a(KESMOR_BINARY, board.board_path(), first);
    RunningSubcommand b(KESMOR_BINARY, board.board_path(), second);
    const SubcommandEnd a_end = a.Wait();
    const SubcommandEnd b_end = b.Wait();
    std::map<int, int> expected = {{1, 1}, {2, 2}, {4, 4}, {5, 5}};
    for (const auto& [end, x, y] : {std::tuple{a_end, 1, 2}, std::tuple{b_end, 4, 5}}) {
      if (wait || end.status == 0) {
        EXPECT_EQ(end.status, 0) << end.errors;
        std::swap(expected[x], expected[y]);
      } else {
        EXPECT_EQ(end.status, 75) << end.errors;
      }
    }
    EXPECT_TRUE(a_end.status == 0 || b_end.status == 0);
    EXPECT_EQ(board.Files(), BoardFiles(expected)) << (wait ? "with --wait" : "without");
  }
}

// Killed with SIGKILL inside its unit (its journal written, no commit record yet), a pack leaves
// the board that the full-screen program, started next, puts back before or after the pack.
TEST(SubcommandLockTest, AKilledScriptIsRecoveredByTheNextStart) {
  HeadlessMachine machine;
  WriteBoard(machine, {{2, 2}, {4, 4}, {6, 6}, {8, 8}});
  const Files before = machine.Files();
  const Files after = BoardFiles({{1, 2}, {2, 4}, {3, 6}, {4, 8}});
  {
    RunningSubcommand run(KESMOR_BINARY, machine.board_path(), {"pack"});
    ASSERT_TRUE(StopWhenJournal(run.pid(), machine.board_path(), [](const std::string& journal) {
      return std::count(journal.begin(), journal.end(), '\n') >= 3 &&
             journal.find("committed") == std::string::npos;
    })) << "the pack ended before its unit was seen";
    ::kill(run.pid(), SIGKILL);
    EXPECT_EQ(run.Wait().status, 128 + SIGKILL);
  }
  ASSERT_NE(JournalText(machine.board_path()), "");

  machine.keyboard().Type("X");
  const ProgramEnd end = machine.Run();
  EXPECT_EQ(end.status, 0) << end.report;
  const Files recovered = machine.Files();
  EXPECT_TRUE(recovered == before || recovered == after);
}

// SIGTERM in the middle of a script's unit ends it only once the unit is done, with the status
// of a signal asking it to end and a line saying the command was done (every other such signal:
// subcommand_signals_test.cpp).
TEST(SubcommandLockTest, ASignalWaitsForTheWorkToBeDone) {
  TempBoard board;
  WriteBoard(board, {{2, 2}, {4, 4}, {6, 6}, {8, 8}});
  RunningSubcommand run(KESMOR_BINARY, board.board_path(), {"pack", "--menus"});
  ASSERT_TRUE(StopWhenJournal(run.pid(), board.board_path(), [](const std::string& journal) {
    return journal.find("committed") == std::string::npos &&
           std::count(journal.begin(), journal.end(), '\n') >= 3;
  }));
  ::kill(run.pid(), SIGTERM);
  ::kill(run.pid(), SIGCONT);
  const SubcommandEnd end = run.Wait();
  EXPECT_EQ(end.status, 255);
  EXPECT_EQ(end.errors, "kesmor: ended by signal 15 (SIGTERM): the command was done\n");
  // The pack and the menus after it, every file in place and nothing of the units left.
  Files files = board.Files();
  EXPECT_EQ(std::erase_if(files,
                          [](const auto& file) {
                            return file.first == "BULLETIN.BBS" || file.first == "BULLETIN.CLR";
                          }),
            2u);
  EXPECT_EQ(files, BoardFiles({{1, 2}, {2, 4}, {3, 6}, {4, 8}}));
}

// The full-screen program started while a script works on the board ends as a second copy of
// itself would; the script then finishes its work.
TEST(SubcommandLockTest, TheFullScreenProgramMeetsAScriptsLock) {
  HeadlessMachine machine;
  WriteBoard(machine, {{2, 2}, {4, 4}});
  RunningSubcommand run(KESMOR_BINARY, machine.board_path(), {"pack"});
  ASSERT_TRUE(StopWhenJournal(run.pid(), machine.board_path(),
                              [](const std::string& journal) { return !journal.empty(); }));
  const ProgramEnd end = machine.Run();
  EXPECT_EQ(end.status, 5);
  EXPECT_EQ(end.report, "Runtime error 005 at 0110:0101.\r\nThe board is in use by process " +
                            std::to_string(run.pid()) + " of user " + UserName() + ".\r\n");
  ::kill(run.pid(), SIGCONT);
  EXPECT_EQ(run.Wait().status, 0);
  EXPECT_EQ(machine.Files(), BoardFiles({{1, 2}, {2, 4}}));
}

}  // namespace
}  // namespace kesmor::testing
