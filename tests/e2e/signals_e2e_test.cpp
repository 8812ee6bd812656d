// The real program in tmux, ended by signals, by kill -9, and started without a terminal: the
// terminal is always given back (modes, cursor, screen), the status is the one promised, and a
// board nobody could use is left as it was.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/demo_in_tmux.h"

namespace kesmor::testing {
namespace {

using std::chrono::seconds;

#define REQUIRE_TMUX() \
  if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed"

void ExpectUsableTerminal(TmuxSession& session) {
  ASSERT_TRUE(session.WaitForAfter());
  std::string stty = session.Capture();
  for (const char* flag : {"echo", "icanon", "isig", "icrnl"}) {
    EXPECT_TRUE(SttyFlagOn(stty, flag)) << flag << "\n" << stty;
  }
  EXPECT_EQ(session.Format("#{cursor_flag} #{alternate_on}"), "1 0");
}

// The program's own process in the pane (not the shell around it); 0 when it is gone.
int ProgramPid(const TmuxSession& session) {
  for (int pid : session.CommandPids()) {
    if (ReadBytes("/proc/" + std::to_string(pid) + "/comm") == "kesmor\n") return pid;
  }
  return 0;
}

// Sends the signal to the process as fast as it can until the process is gone.
void Storm(int pid, int signal_number) {
  const auto deadline = std::chrono::steady_clock::now() + seconds(10);
  while (::kill(pid, signal_number) == 0 && std::chrono::steady_clock::now() < deadline) {
  }
}

TEST(SignalsInTerminalTest, SignalsThatWouldEndTheProcessGiveTheTerminalBackFirst) {
  REQUIRE_TMUX();
  struct Case {
    int signal;
    int status;
  };
  // A signal asking the program to end ends it as the keyboard break does; a crash dies of it.
  const std::vector<Case> cases = {{SIGUSR1, 255}, {SIGALRM, 255},  {SIGPIPE, 255},
                                   {SIGXCPU, 255}, {SIGRTMIN, 255}, {SIGTRAP, 128 + SIGTRAP}};
  // Started together: the title screens run at the same time.
  std::vector<std::unique_ptr<DemoBoardInTmux>> programs;
  for (std::size_t i = 0; i < cases.size(); ++i)
    programs.push_back(std::make_unique<DemoBoardInTmux>());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(::strsignal(cases[i].signal));
    DemoBoardInTmux& program = *programs[i];
    ASSERT_TRUE(program.WaitForMainScreen()) << program.session().Capture();
    const int pid = ProgramPid(program.session());
    ASSERT_NE(pid, 0);
    ::kill(pid, cases[i].signal);
    EXPECT_EQ(program.session().WaitForExit(), cases[i].status);
    ExpectUsableTerminal(program.session());
    EXPECT_EQ(program.ReadFile("KESMOR.DAT"), DemoFile("KESMOR.DAT"));
  }
}

TEST(SignalsInTerminalTest, ASignalDuringTheTitleEndsTheProgramBeforeTheBoardIsRead) {
  REQUIRE_TMUX();
  // Without KESMOR.CFG the end of the title would be error 2: the signal must come first.
  DemoBoardInTmux program({}, [](const std::filesystem::path& board) {
    std::filesystem::remove(board / "KESMOR.CFG");
  });
  ASSERT_TRUE(program.session().WaitForText("Keeps a board's bulletins and its menus"))
      << program.session().Capture();
  const int pid = ProgramPid(program.session());
  ASSERT_NE(pid, 0);  // never 0: that would signal the tests themselves
  ::kill(pid, SIGUSR2);
  EXPECT_EQ(program.session().WaitForExit(), 255);
  ExpectUsableTerminal(program.session());
}

TEST(SignalsInTerminalTest, AStormDuringTheExitEndsWithTheBreakStatusAndTheTerminalGivenBack) {
  REQUIRE_TMUX();
  struct Case {
    const char* keys;   // typed at the main screen
    const char* shown;  // waited for before the storm; empty for none
    int signal;
    std::vector<int> statuses;
  };
  // D and Enter alone cancel the delete, but the table is saved: X then asks the exit question.
  // After X alone the program may be done before the first signal comes.
  const std::vector<Case> cases = {
      {"d\rx", "Data has been changed", SIGTERM, {255}},
      {"d\rx", "Data has been changed", SIGHUP, {255}},
      {"d\rx", "Data has been changed", SIGTERM, {255}},
      {"d\rx", "Data has been changed", SIGHUP, {255}},
      {"x", "", SIGTERM, {0, 255}},
      {"x", "", SIGHUP, {0, 255}},
  };
  std::vector<std::unique_ptr<DemoBoardInTmux>> programs;
  for (std::size_t i = 0; i < cases.size(); ++i)
    programs.push_back(std::make_unique<DemoBoardInTmux>());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(std::to_string(i) + " " + ::strsignal(c.signal));
    DemoBoardInTmux& program = *programs[i];
    ASSERT_TRUE(program.WaitForMainScreen()) << program.session().Capture();
    const int pid = ProgramPid(program.session());
    ASSERT_NE(pid, 0);
    program.session().SendText(c.keys);
    if (*c.shown != 0) {
      ASSERT_TRUE(program.session().WaitForText(c.shown));
    }
    Storm(pid, c.signal);
    std::optional<int> status = program.session().WaitForExit();
    ASSERT_TRUE(status.has_value());
    EXPECT_NE(std::find(c.statuses.begin(), c.statuses.end(), *status), c.statuses.end())
        << *status;
    ExpectUsableTerminal(program.session());
    // Ended whole either way: the table as it was, no menus half written.
    EXPECT_EQ(program.ReadFile("KESMOR.DAT"), DemoFile("KESMOR.DAT"));
    EXPECT_FALSE(program.FileExists("BULLETIN.BBS"));
  }
}

TEST(SignalsInTerminalTest, WithoutATerminalTheProgramIsRefusedAtOnceAndTouchesNothing) {
  REQUIRE_TMUX();
  TempDirectory elsewhere;
  const std::filesystem::path output = elsewhere.path() / "out";
  const std::string program = KESMOR_BINARY;
  struct Case {
    std::string command;
    std::string line;
  } cases[] = {
      {program + " < /dev/null", "kesmor: standard input is not a terminal"},
      {"echo x | " + program, "kesmor: standard input is not a terminal"},
      {program + " > " + output.string(), "kesmor: standard output is not a terminal"},
      {"echo x | " + program + " > " + output.string(),
       "kesmor: standard input and output are not terminals"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    TempBoard board;
    CopyBoard(KESMOR_DEMO_DIR, board.board_path().string());
    const std::map<std::string, std::string> before = FilesOf(board.board_path());
    TmuxOptions options;
    options.directory = board.board_path();
    options.after = "stty -a";
    TmuxSession session(c.command, options);
    EXPECT_EQ(session.WaitForExit(), 6);
    ExpectUsableTerminal(session);
    // One line on the standard error, then the shell's own output.
    const std::string line = c.line + "; it runs only in a terminal";
    EXPECT_EQ(session.Row(1), line + std::string(80 - line.size(), ' '));
    EXPECT_EQ(FilesOf(board.board_path()), before);
    if (std::filesystem::exists(output)) {
      EXPECT_EQ(ReadBytes(output), "");
      std::filesystem::remove(output);
    }
  }
}

TEST(SignalsInTerminalTest, AfterKill9AFreshStartWorksOnTheSameBoard) {
  REQUIRE_TMUX();
  DemoBoardInTmux killed;
  ASSERT_TRUE(killed.WaitForMainScreen()) << killed.session().Capture();
  const int pid = ProgramPid(killed.session());
  ASSERT_NE(pid, 0);
  ::kill(pid, SIGKILL);
  EXPECT_EQ(killed.session().WaitForExit(), 128 + SIGKILL);
  // The board's lock went with the process: a new start gets the main screen, not error 5.
  TmuxOptions options;
  options.directory = killed.board();
  options.after = "stty -a";
  TmuxSession again(KESMOR_BINARY, options);
  ASSERT_TRUE(again.WaitForText("OPTIONS:", seconds(20))) << again.Capture();
  again.SendKey("x");
  EXPECT_EQ(again.WaitForExit(), 0);
  ExpectUsableTerminal(again);
}

TEST(SignalsInTerminalTest, AFileOverTheSizeLimitEndsWithTheDiskFullError) {
  REQUIRE_TMUX();
  TempBoard board;
  CopyBoard(KESMOR_DEMO_DIR, board.board_path().string());
  TmuxOptions options;
  options.directory = board.board_path();
  options.after = "stty -a";
  // 512 bytes: less than BULLETIN.BBS needs.
  TmuxSession session("ulimit -f 1; " + std::string(KESMOR_BINARY), options);
  ASSERT_TRUE(session.WaitForText("OPTIONS:", seconds(20))) << session.Capture();
  session.SendKey("c");
  ASSERT_EQ(session.WaitForExit(), 101) << session.Capture();
  EXPECT_EQ(session.Row(1).substr(0, 26), "Runtime error 101 at 0410:");
  ExpectUsableTerminal(session);
  EXPECT_FALSE(board.FileExists("BULLETIN.BBS"));
  EXPECT_EQ(board.ReadFile("KESMOR.DAT"), DemoFile("KESMOR.DAT"));
}

}  // namespace
}  // namespace kesmor::testing
