// How the real program ends on a board it cannot use, in a real terminal: the report on the
// standard output, the error number as exit status, the terminal usable afterwards, and nothing
// on disk changed.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/demo_in_tmux.h"
#include "support/non_regular_files.h"

namespace kesmor::testing {
namespace {

using std::chrono::seconds;

#define REQUIRE_TMUX() \
  if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed"

void ExpectUsableTerminal(DemoBoardInTmux& demo) {
  ASSERT_TRUE(demo.session().WaitForAfter());
  std::string stty = demo.session().Capture();
  for (const char* flag : {"echo", "icanon", "isig", "icrnl"}) {
    EXPECT_TRUE(SttyFlagOn(stty, flag)) << flag << "\n" << stty;
  }
  EXPECT_TRUE(demo.session().WaitForFormat("#{cursor_flag} #{alternate_on}", "1 0"));
}

TEST(FailureInTerminalTest, MissingConfigurationEndsWithError2AfterTheTitle) {
  REQUIRE_TMUX();
  DemoBoardInTmux demo({}, [](const std::filesystem::path& board) {
    std::filesystem::remove(board / "KESMOR.CFG");
  });
  ASSERT_EQ(demo.session().WaitForExit(seconds(60)), 2) << demo.session().Capture();
  // The report stands alone on the shell's first row, after the terminal was given back.
  EXPECT_TRUE(
      demo.session().WaitForRow(1, "Runtime error 002 at 0120:0100." + std::string(49, ' ')));
  ExpectUsableTerminal(demo);
  EXPECT_EQ(demo.ReadFile("KESMOR.DAT"), DemoFile("KESMOR.DAT"));
}

// A named pipe as KESMOR.CFG, or KESMOR.DAT linked to /dev/zero, is refused at its open: the
// program neither waits for a writer nor reads for ever, and ends with its report.
TEST(FailureInTerminalTest, PipeOrDeviceAsBoardFileEndsWithError5AtItsOpen) {
  REQUIRE_TMUX();
  DemoBoardInTmux pipe({}, [](const std::filesystem::path& board) {
    MakeSpecialFile(board / "KESMOR.CFG", SpecialFile::kFifo);
  });
  DemoBoardInTmux zero({}, [](const std::filesystem::path& board) {
    MakeSpecialFile(board / "KESMOR.DAT", SpecialFile::kZeroLink);
  });
  ASSERT_EQ(pipe.session().WaitForExit(seconds(60)), 5) << pipe.session().Capture();
  EXPECT_TRUE(
      pipe.session().WaitForRow(1, "Runtime error 005 at 0120:0100." + std::string(49, ' ')));
  ExpectUsableTerminal(pipe);
  ASSERT_EQ(zero.session().WaitForExit(seconds(60)), 5) << zero.session().Capture();
  EXPECT_TRUE(
      zero.session().WaitForRow(1, "Runtime error 005 at 0110:0100." + std::string(49, ' ')));
  ExpectUsableTerminal(zero);
  EXPECT_TRUE(std::filesystem::is_fifo(pipe.board() / "KESMOR.CFG"));
  EXPECT_TRUE(std::filesystem::is_symlink(zero.board() / "KESMOR.DAT"));
}

TEST(FailureInTerminalTest, ReadOnlyDataFileEndsWithError5AtTheSaveOnX) {
  REQUIRE_TMUX();
  DemoBoardInTmux demo({}, [](const std::filesystem::path& board) {
    std::filesystem::permissions(board / "KESMOR.DAT", std::filesystem::perms::owner_read);
  });
  ASSERT_TRUE(demo.WaitForMainScreen());
  demo.session().SendKey("x");
  ASSERT_EQ(demo.session().WaitForExit(), 5) << demo.session().Capture();
  EXPECT_TRUE(
      demo.session().WaitForRow(1, "Runtime error 005 at 0130:0200." + std::string(49, ' ')));
  ExpectUsableTerminal(demo);
  EXPECT_EQ(demo.ReadFile("KESMOR.DAT"), DemoFile("KESMOR.DAT"));
}

}  // namespace
}  // namespace kesmor::testing
