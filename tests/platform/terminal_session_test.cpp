// The real program and the key probe on the real terminal layer, in tmux.
#include "platform/terminal_session.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "support/demo_in_tmux.h"
#include "support/headless.h"
#include "support/tmux_board.h"
#include "support/tmux_session.h"

namespace kesmor::testing {
namespace {

const std::string kDots(30, '.');
const std::string kMainScreen[] = {
    // rows 1, 4, 13, 20, 22, 23 and 24 of the demo board's main screen
    std::string(31, ' ') + "KESTRELMOORFIELD" + std::string(33, ' '),
    "    1) Welcome to Harbourlight       " + std::string(7, ' ') + "11) " + kDots + "  ",
    "   10) " + kDots + std::string(7, ' ') + "20) " + kDots + "  ",
    "OPTIONS:" + std::string(72, ' '),
    "    A - Add Bulletin             I - Insert Bulletin          M - Move Bulletin ",
    "    C - Create Menus             R - Revise Entry             P - Pack Bulletins",
    "    D - Delete Bulletin          S - Swap Bulletins           X - Exit" + std::string(10, ' '),
};
const int kMainScreenRows[] = {1, 4, 13, 20, 22, 23, 24};

// The real program on a copy of the demo board, `stty -a` run in the same terminal after it.
class ProgramInTmux : public DemoBoardInTmux {
 public:
  using DemoBoardInTmux::DemoBoardInTmux;

  void ExpectMainScreen() {
    ASSERT_TRUE(WaitForMainScreen());
    std::map<int, std::string> rows = {{18, std::string(80, ' ')}, {25, std::string(80, ' ')}};
    for (std::size_t i = 0; i < std::size(kMainScreenRows); ++i) {
      rows[kMainScreenRows[i]] = kMainScreen[i];
    }
    EXPECT_TRUE(session().WaitForRows(rows));
  }

  // Once the program ended: the modes `stty -a` reported.
  std::string SttyAfter() {
    EXPECT_TRUE(session().WaitForAfter());
    return session().Capture();
  }
};

void ExpectTerminalUsable(const std::string& stty) {
  EXPECT_TRUE(SttyFlagOn(stty, "echo")) << stty;
  EXPECT_TRUE(SttyFlagOn(stty, "icanon")) << stty;
  EXPECT_TRUE(SttyFlagOn(stty, "isig")) << stty;
  EXPECT_TRUE(SttyFlagOn(stty, "icrnl")) << stty;
}

// Gone means ended: no such process, or one that has exited and waits only to be reaped (its
// parent, the pane's shell, may have gone first, leaving it to whoever reaps orphans here).
bool ProcessGone(int pid) {
  return WaitUntil([pid] {
    if (::kill(pid, 0) != 0) return true;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string fields;
    std::getline(stat, fields);
    const std::size_t name_end = fields.rfind(')');
    return name_end != std::string::npos && name_end + 2 < fields.size() &&
           fields[name_end + 2] == 'Z';
  });
}

#define REQUIRE_TMUX() \
  if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed"

TEST(ProgramInTerminalTest, ShowsTheMainScreenAndCtrlCEndsWithTheBreakStatus) {
  REQUIRE_TMUX();
  ProgramInTmux program;
  program.ExpectMainScreen();
  EXPECT_TRUE(program.session().WaitForFormat("#{cursor_flag} #{alternate_on}", "0 1"));
  program.session().SendKey("C-c");
  EXPECT_EQ(program.session().WaitForExit(), 255);
  std::string after = program.SttyAfter();
  EXPECT_EQ(program.session().Row(1).substr(0, 3), "^C ");
  ExpectTerminalUsable(after);
  EXPECT_TRUE(program.session().WaitForFormat("#{cursor_flag} #{alternate_on}", "1 0"));
}

TEST(ProgramInTerminalTest, ExitCommandGivesTheTerminalBack) {
  REQUIRE_TMUX();
  ProgramInTmux program;
  program.ExpectMainScreen();
  program.session().SendKey("x");
  EXPECT_EQ(program.session().WaitForExit(), 0);
  ExpectTerminalUsable(program.SttyAfter());
  EXPECT_TRUE(program.session().WaitForFormat("#{cursor_flag} #{alternate_on}", "1 0"));
}

TEST(ProgramInTerminalTest, TerminationSignalEndsLikeTheKeyboardBreak) {
  REQUIRE_TMUX();
  for (int signal_number : {SIGTERM, SIGHUP, SIGINT}) {
    ProgramInTmux program;
    program.ExpectMainScreen();
    std::vector<int> pids = program.session().CommandPids();
    ASSERT_FALSE(pids.empty());
    for (int pid : pids) ::kill(pid, signal_number);
    EXPECT_EQ(program.session().WaitForExit(), 255) << signal_number;
    ExpectTerminalUsable(program.SttyAfter());
  }
}

TEST(ProgramInTerminalTest, SmallTerminalShowsANoticeThenTheWholeScreenAgain) {
  REQUIRE_TMUX();
  ProgramInTmux program;
  program.ExpectMainScreen();
  program.session().Resize(70, 20);
  ASSERT_TRUE(program.session().WaitForText("at least 80 x 25 (it is 70 x 20)"));
  program.session().Resize(100, 30);
  ASSERT_TRUE(program.session().WaitForText("OPTIONS:"));
  std::map<int, std::string> rows;
  for (std::size_t i = 0; i < std::size(kMainScreenRows); ++i) {
    rows[kMainScreenRows[i]] = kMainScreen[i] + std::string(20, ' ');
  }
  EXPECT_TRUE(program.session().WaitForRows(rows));
  EXPECT_TRUE(WaitUntil([&] {
    return program.session().Capture().find("at least") == std::string::npos;
  })) << program.session().Capture();
  program.session().SendKey("x");
  EXPECT_EQ(program.session().WaitForExit(), 0);
}

TEST(ProgramInTerminalTest, StopGivesTheTerminalBackAndResumeRedraws) {
  REQUIRE_TMUX();
  ProgramInTmux program;
  program.ExpectMainScreen();
  std::vector<int> pids = program.session().CommandPids();
  ASSERT_FALSE(pids.empty());
  program.session().SendKey("C-z");
  ASSERT_TRUE(program.session().WaitForText(std::string(80, ' ')));
  EXPECT_TRUE(program.session().WaitForFormat("#{cursor_flag} #{alternate_on}", "1 0"));
  for (int pid : pids) ::kill(pid, SIGCONT);
  program.ExpectMainScreen();
  EXPECT_TRUE(program.session().WaitForFormat("#{cursor_flag} #{alternate_on}", "0 1"));
  program.session().SendKey("x");
  EXPECT_EQ(program.session().WaitForExit(), 0);
  ExpectTerminalUsable(program.SttyAfter());
}

TEST(ProgramInTerminalTest, HungUpTerminalEndsTheProgram) {
  REQUIRE_TMUX();
  int pid = 0;
  {
    // The leak checker of the sanitizer build stops the ending process with ptrace; the SIGCONT the
    // kernel sends with a hang-up can cancel that stop, and the checker then waits for ever. The
    // leak check stays off here only: this test asks whether the program ends.
    TmuxOptions options;
    const char* asan = std::getenv("ASAN_OPTIONS");
    const std::string inherited = asan != nullptr && *asan != '\0' ? std::string(asan) + ":" : "";
    options.environment.emplace_back("ASAN_OPTIONS", inherited + "detect_leaks=0");
    ProgramInTmux program(options);
    program.ExpectMainScreen();
    std::vector<int> pids = program.session().CommandPids();
    ASSERT_FALSE(pids.empty());
    pid = pids.back();
  }  // the server and its terminals go away
  EXPECT_TRUE(ProcessGone(pid)) << "process " << pid << " still runs";
}

TEST(ProgramInTerminalTest, ColourTerminalGetsColoursAndOthersTheMonochromeMode) {
  REQUIRE_TMUX();
  struct {
    const char* term;
    bool colours;
  } cases[] = {{"tmux-256color", true}, {"xterm", true}, {"vt100", false}};
  for (const auto& c : cases) {
    TmuxOptions options;
    options.term = c.term;
    ProgramInTmux program(options);
    program.ExpectMainScreen();
    std::string coloured = program.session().Capture(true);
    // Grey on black, as tmux reports the cells' colours.
    EXPECT_EQ(coloured.find("\x1b[37m") != std::string::npos, c.colours) << c.term;
    EXPECT_EQ(coloured.find("\x1b[40m") != std::string::npos, c.colours) << c.term;
    program.session().SendKey("x");
    EXPECT_EQ(program.session().WaitForExit(), 0);
  }
}

TEST(ProgramInTerminalTest, CrashGivesTheTerminalBackBeforeDying) {
  REQUIRE_TMUX();
  TempDirectory directory;
  TmuxOptions options;
  options.after = "stty -a";
  TmuxSession probe(std::string(KESMOR_KEY_PROBE) + " " + (directory.path() / "log").string(),
                    options);
  ASSERT_TRUE(probe.WaitForText("ready"));
  probe.SendText("!");  // the probe aborts
  EXPECT_EQ(probe.WaitForExit(), 128 + SIGABRT);
  ASSERT_TRUE(probe.WaitForAfter());
  ExpectTerminalUsable(probe.Capture());
  EXPECT_TRUE(probe.WaitForFormat("#{cursor_flag} #{alternate_on}", "1 0"));
}

}  // namespace
}  // namespace kesmor::testing
