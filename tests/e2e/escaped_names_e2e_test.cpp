// Names from the board directory reach the operator's terminal escaped: the built program, on a
// pseudo-terminal, meets a journal it must not play in a board whose path holds an OSC and a bell.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/headless.h"
#include "support/printable.h"
#include "support/pty_child.h"

namespace kesmor::testing {
namespace {

// Sets the terminal's title and rings its bell when sent raw.
constexpr char kTitleAndBell[] = "\x1b]0;pwned\x07";

TEST(EscapedNamesTest, RecoveryReportShowsTheJournalAndTheBoardPathEscaped) {
  TempDirectory directory;
  const std::filesystem::path board = directory.path() / (std::string("board") + kTitleAndBell);
  std::filesystem::create_directory(board);
  const std::string journal = std::string(".") + kTitleAndBell + ".kesmor-journal-1";
  std::ofstream(board / journal, std::ios::binary) << "not a journal of ours\n";

  const PtyChildEnd end = RunOnPty([&](TerminalSession& terminal) {
    // The program gets the terminal as a shell would hand it over.
    terminal.Restore();
    if (::chdir(board.c_str()) != 0) return false;
    ::execl(KESMOR_BINARY, KESMOR_BINARY, static_cast<char*>(nullptr));
    return false;
  });

  // Ended by the journal at start-up with its runtime error report, whatever the error.
  char status_text[32];
  std::snprintf(status_text, sizeof status_text, "Runtime error %03d at ", end.status);
  EXPECT_NE(end.output.find(status_text), std::string::npos) << Printable(end.output, 400);
  // Nothing anywhere on the terminal opens an OSC or rings the bell.
  EXPECT_EQ(end.output.find("\x1b]"), std::string::npos) << Printable(end.output, 400);
  EXPECT_EQ(end.output.find('\x07'), std::string::npos) << Printable(end.output, 400);
  EXPECT_NE(end.output.find("board\\x1b]0;pwned\\x07"), std::string::npos)
      << Printable(end.output, 400);
  EXPECT_NE(end.output.find(".\\x1b]0;pwned\\x07.kesmor-journal-1"), std::string::npos)
      << Printable(end.output, 400);
}

}  // namespace
}  // namespace kesmor::testing
