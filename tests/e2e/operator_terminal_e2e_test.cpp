// The built program as an operator meets it first: its command line, terminals it cannot use or
// can use only in part, a terminal too small for the screen, and a file name with a non-ASCII
// letter typed in a UTF-8 terminal.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <regex>
#include <string>

#include "support/add_in_tmux.h"
#include "support/demo_in_tmux.h"

namespace kesmor::testing {
namespace {

// Runs the built binary in two ways and checks what an operator would see. Without a terminal, the
// shell starts it and an Outcome carries back its exit status and both output streams. The other
// tests run it in tmux on a copy of the demo board, and wait for the pane to show a state before
// typing the next key, since the program draws in its own time. Those tests skip themselves where
// tmux is missing.
#define REQUIRE_TMUX() \
  if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed"

struct Outcome {
  // Stays -1 when the shell did not end by a normal exit, so it cannot be mistaken for a real exit
  // status.
  int status = -1;
  std::string out;
  std::string errors;
};

// Runs the program with `arguments` in an empty directory, with no terminal at all.
Outcome RunWithoutTerminal(const std::string& arguments) {
  TempDirectory directory;
  const std::filesystem::path out = directory.path() / "out";
  const std::filesystem::path errors = directory.path() / "errors";
  // The `cd` comes first, so the relative names `out` and `errors` land in the temporary
  // directory. `arguments` goes in unquoted for the shell to split: `-C . --help` becomes three
  // arguments, and `''` one empty argument rather than none.
  const std::string command = "cd '" + directory.path().string() + "' && " KESMOR_BINARY " " +
                              arguments + " </dev/null >out 2>errors";
  Outcome run;
  const int raw = std::system(command.c_str());
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  run.out = ReadBytes(out);
  run.errors = ReadBytes(errors);
  // The two captures must go before the check, or the test's own files would count as left behind.
  std::filesystem::remove(out);
  std::filesystem::remove(errors);
  EXPECT_TRUE(std::filesystem::is_empty(directory.path())) << "it left files behind: " << arguments;
  return run;
}

TEST(OperatorTerminalTest, HelpAndVersionAnswerAtOnceAndEveryOtherArgumentIsRefused) {
  Outcome help = RunWithoutTerminal("--help");
  EXPECT_EQ(help.status, 0);
  // Searching backwards from position 0 can match only at the very start, so this is a prefix
  // test.
  EXPECT_EQ(help.out.rfind("Usage: kesmor\n", 0), 0u) << help.out;
  EXPECT_NE(help.out.find("board directory"), std::string::npos) << help.out;
  EXPECT_EQ(help.errors, "");

  Outcome version = RunWithoutTerminal("--version");
  EXPECT_EQ(version.status, 0);
  // The match must cover the whole output, so an extra line or a missing newline fails.
  EXPECT_TRUE(std::regex_match(version.out, std::regex("kesmor [0-9]+\\.[0-9]+\\.[0-9]+\n")))
      << version.out;

  const std::pair<const char*, const char*> refused[] = {
      {"/path/to/board", "unknown subcommand '/path/to/board'"},
      {"--help extra", "--help takes no other arguments"},
      {"--version extra", "--version takes no other arguments"},
      {"-C . --help", "--help takes no other arguments"},
      {"-h", "unknown option '-h'"},
      {"--versions", "unknown option '--versions'"},
      {"''", "unknown subcommand ''"}};
  for (const auto& [arguments, problem] : refused) {
    Outcome run = RunWithoutTerminal(arguments);
    EXPECT_EQ(run.status, 64) << arguments;
    EXPECT_EQ(run.out, "") << arguments;
    // Compares the whole error stream: `-h` must give exactly "kesmor: unknown option '-h' (kesmor
    // --help for more)" and a newline.
    EXPECT_EQ(run.errors, "kesmor: " + std::string(problem) + " (kesmor --help for more)\n")
        << arguments;
  }
}

TEST(OperatorTerminalTest, TerminalThatCannotMoveItsCursorIsRefusedWithOneLine) {
  REQUIRE_TMUX();
  TmuxOptions options;
  options.term = "dumb";
  DemoBoardInTmux demo(options);
  const std::string table = DemoFile("KESMOR.DAT");
  EXPECT_EQ(demo.session().WaitForExit(), 1) << demo.session().Capture();
  EXPECT_TRUE(WaitUntil([&] {
    // Only the first 75 columns are compared, which is why the expected text stops inside a word.
    return demo.session().Row(1).substr(0, 75) ==
           "kesmor: the terminal (TERM=dumb) cannot move its cursor; run kesmor in a fu";
  })) << demo.session().Capture();
  // The message has to stand on the normal screen, not on the alternate one.
  EXPECT_TRUE(demo.session().WaitForFormat("#{alternate_on}", "0"));
  EXPECT_EQ(demo.ReadFile("KESMOR.DAT"), table);  // not even rewritten
}

TEST(OperatorTerminalTest, OnAVt100TheCursorWaitsAtTheStartOfRow25) {
  REQUIRE_TMUX();
  TmuxOptions options;
  options.term = "vt100";
  DemoBoardInTmux demo(options);
  ASSERT_TRUE(demo.WaitForMainScreen()) << demo.session().Capture();
  // tmux counts from 0, so "0,24" is column 1 of row 25.
  EXPECT_TRUE(demo.session().WaitForFormat("#{cursor_x},#{cursor_y}", "0,24"));
  demo.session().SendKey("a");
  ASSERT_TRUE(demo.session().WaitForText("Enter the bulletin number:"));
  // An empty answer leaves the prompt, after which the cursor must be back in its waiting place.
  demo.TypeLine("");
  EXPECT_TRUE(demo.session().WaitForFormat("#{cursor_x},#{cursor_y}", "0,24"));
}

TEST(OperatorTerminalTest, OutsideUtf8TheFramesUseTheTerminalsLineDrawingSet) {
  REQUIRE_TMUX();
  TmuxOptions options;
  // LC_ALL overrides LANG and the other locale variables, so the machine's own UTF-8 setting
  // cannot leak in.
  options.environment = {{"LC_ALL", "C"}};
  DemoBoardInTmux demo(options);
  // tmux shows cells drawn in the line-drawing set by their VT100 names: l, q, k are a top edge.
  ASSERT_TRUE(demo.session().WaitForText("lqqqqqqqqqqqqqqqqqqqqqk")) << demo.session().Capture();
  EXPECT_TRUE(demo.session().WaitForText("mqqqqqqqqqqqqqqqqqqqqqj"));
  ASSERT_TRUE(demo.WaitForMainScreen());
  demo.session().SendKey("x");
  EXPECT_EQ(demo.session().WaitForExit(), 0);
}

TEST(OperatorTerminalTest, KeysTypedWhileTheTerminalIsTooSmallAreDiscarded) {
  REQUIRE_TMUX();
  DemoBoardInTmux demo;
  TmuxSession& session = demo.session();
  ASSERT_TRUE(demo.WaitForMainScreen());
  session.Resize(40, 10);
  ASSERT_TRUE(session.WaitForText("80 x 25 (it is 40 x 10).")) << session.Capture();
  EXPECT_TRUE(WaitUntil([&] {
    return session.Row(1).substr(0, 33) == "Please make the terminal at least";
  })) << session.Capture();
  session.SendKey("x");  // would end the program unseen
  session.SendKey("d");  // would start a delete unseen
  // The keys went in before this resize; once the notice shows the new size they have been read.
  session.Resize(41, 10);
  ASSERT_TRUE(session.WaitForText("(it is 41 x 10).")) << session.Capture();
  session.Resize(80, 25);
  ASSERT_TRUE(demo.WaitForMainScreen());
  EXPECT_TRUE(session.WaitForRow(18, std::string(80, ' ')));
  // A live process shows that the hidden `x` was dropped; the same key, sent again below with the
  // screen visible, does end the program.
  EXPECT_FALSE(session.CommandPids().empty());
  session.SendKey("x");
  EXPECT_EQ(session.WaitForExit(), 0);
}

TEST(OperatorTerminalTest, AFileNameTypedInUtf8FindsTheFileLinuxToolsNamed) {
  REQUIRE_TMUX();
  DemoBoardInTmux demo({}, [](const std::filesystem::path& board) {
    std::ofstream(board / "N\xc3\x89WS.TXT", std::ios::binary) << "Harbour news\r\n";
  });
  TmuxSession& session = demo.session();
  ASSERT_TRUE(demo.WaitForMainScreen());
  // The typed name differs from the file's only in the case of its ASCII letters; the accented
  // letter is the same two bytes, C3 89, in both. The last, empty answer names no ANSI file.
  ASSERT_TRUE(AnswerAddQuestions(session, "a", {"3", "News", "n\xc3\x89ws.txt", ""}));
  ASSERT_TRUE(session.WaitForText("3) News")) << session.Capture();
  EXPECT_FALSE(session.BellRang());
  // A form feed and a line end come before the source's own bytes.
  EXPECT_EQ(demo.ReadFile("BULLET3.BBS"), "\x0c\r\nHarbour news\r\n");
  // The .CLR is written even though no ANSI file was named: the same text, after sequences that
  // clear the screen, move the cursor to the top left and set white on black.
  EXPECT_EQ(demo.ReadFile("BULLET3.CLR"), "\x1b[2J\x1b[1;1f\x1b[0;37;40m\r\nHarbour news\r\n");
}

}  // namespace
}  // namespace kesmor::testing
