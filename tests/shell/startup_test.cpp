/*
 * Runs the program on a headless machine and judges it by what it leaves: the exit status, the
 * report, the screen and the bytes of KESMOR.DAT. A test first sets up the board's files, then
 * queues keys, then calls Run, which reads that queue, so a script for a normal run has to finish
 * with a key that ends the program. Inspect callbacks stand in the same queue as the keys and look
 * at the screen at the moment their turn comes. The last tests call PrepareDisplay or
 * AskExitQuestion directly on the machine's program.
 */
#include "shell/startup.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include "support/headless.h"
#include "support/non_regular_files.h"

namespace kesmor {
namespace {

using testing::DataFileOf;
using testing::HeadlessMachine;

// Five CR LF lines, the last two empty. Tests that build their own machine write it too, so that a
// run gets past the configuration and reaches the step under test.
const char kConfig[] = "N\r\nN\r\nTitle\r\n\r\n\r\n";
// Thirty characters, the width to which a save pads a line of KESMOR.DAT.
const std::string kDots(30, '.');

// With kDots this gives 20 lines of 32 bytes, 640 in all, the size a save writes.
std::string TwentyLines(const std::string& line) {
  std::string bytes;
  for (int n = 0; n < 20; ++n) bytes += line + "\r\n";
  return bytes;
}

class StartupTest : public ::testing::Test {
 protected:
  // Runs before each test body, so a test that needs another board overwrites or removes these
  // files before it calls Run.
  void SetUp() override {
    machine_.WriteFile("KESMOR.CFG", kConfig);
    machine_.WriteFile("KESMOR.DAT", DataFileOf({"First", "Second"}));
  }
  // GoogleTest builds a new fixture object for each test, so no board, screen or key script
  // carries over from one to the next.
  HeadlessMachine machine_;
};

TEST_F(StartupTest, XFirstRewritesTheDataFileAndRestoresTheCursor) {
  // The last line has no line end, and the save must still give it its padding and CR LF.
  machine_.WriteFile("KESMOR.DAT", "short\r\nfile of\r\nthree lines");
  // The small letter is typed here and the capital in other tests, so both forms of the command
  // are covered.
  machine_.keyboard().Type("x");
  ProgramEnd end = machine_.Run();
  EXPECT_EQ(end.status, 0);
  EXPECT_EQ(end.report, "");
  // Lines 4 to 20 were missing: they come back as 30 spaces, not as free slots.
  std::string expected =
      "short                         \r\n"
      "file of                       \r\n"
      "three lines                   \r\n";
  for (int n = 4; n <= 20; ++n) expected += std::string(30, ' ') + "\r\n";
  EXPECT_EQ(machine_.ReadFile("KESMOR.DAT"), expected);
  EXPECT_EQ(machine_.screen().cursor_shape(), 0x0607);
  for (int row = 1; row <= 25; ++row) {
    EXPECT_EQ(machine_.screen().RowText(row), std::string(80, ' ')) << row;
  }
  EXPECT_EQ(machine_.keyboard().remaining(), 0u);
}

// An extended key arrives as 0 and then its scan code. That of Shift-F5 is 58h, which is also the
// code of X, so the second byte ends the program.
TEST_F(StartupTest, ShiftF5EndsLikeX) {
  machine_.keyboard().Extended(testing::scan::kShiftF5);
  EXPECT_EQ(machine_.Run().status, 0);
}

TEST_F(StartupTest, IgnoredKeysDoNothing) {
  using namespace testing::scan;
  // The arrow and editing keys also bring a letter as their second byte: Left 4Bh (K), Up 48h (H),
  // Home 47h (G) and End 4Fh (O). Of the capitals, the string below leaves out A, C, D, I, M, P,
  // R, S and X; a letter that becomes a command has to leave it too.
  machine_.keyboard()
      .Extended(kLeft)
      .Extended(kUp)
      .Extended(kHome)
      .Extended(kEnd)
      .Extended(kF1)
      .Type(
          "\r\x1b"
          "0123456789BEFGHJKLNOQTUVWYZbz ")
      .Type("X");
  // Had any key run a command that saves, the exit question would wait for a key that is not
  // scripted and the script would run out.
  ProgramEnd end = machine_.Run();
  EXPECT_EQ(end.status, 0);
  EXPECT_EQ(machine_.keyboard().remaining(), 0u);
}

TEST_F(StartupTest, MissingConfigurationEndsWithError2AndChangesNothing) {
  std::filesystem::remove(machine_.board_path() / "KESMOR.CFG");
  std::string before = machine_.ReadFile("KESMOR.DAT");
  ProgramEnd end = machine_.Run();
  EXPECT_EQ(end.status, 2);
  // The error number is also the exit status, and the address tells the failing step: 0120:0100
  // for the configuration, 0110:0100 for the data file.
  EXPECT_EQ(end.report, "Runtime error 002 at 0120:0100.\r\n");
  EXPECT_EQ(machine_.ReadFile("KESMOR.DAT"), before);
}

TEST_F(StartupTest, MissingDataFileEndsWithError2BeforeTheMainScreen) {
  std::filesystem::remove(machine_.board_path() / "KESMOR.DAT");
  ProgramEnd end = machine_.Run();
  EXPECT_EQ(end.status, 2);
  EXPECT_EQ(end.report, "Runtime error 002 at 0110:0100.\r\n");
  EXPECT_FALSE(machine_.FileExists("KESMOR.DAT"));
  EXPECT_EQ(machine_.screen().RowText(1), std::string(80, ' '));
}

// A pipe, a device or a socket in the place of either file ends the program with error 5 at its
// open, as a directory would, instead of waiting on it or reading it for ever.
TEST(StartupSpecialFileTest, ConfigurationOrDataFileNotRegularEndsWithError5AtItsOpen) {
  for (testing::SpecialFile kind : testing::MakeableSpecialFiles()) {
    for (const auto& [name, report] :
         {std::pair{"KESMOR.CFG", "Runtime error 005 at 0120:0100.\r\n"},
          std::pair{"KESMOR.DAT", "Runtime error 005 at 0110:0100.\r\n"}}) {
      SCOPED_TRACE(testing::SpecialFileName(kind) + " as " + name);
      // Each pair gets a machine of its own, since the special file of one pair would spoil the
      // next.
      HeadlessMachine machine;
      machine.WriteFile("KESMOR.CFG", kConfig);
      machine.WriteFile("KESMOR.DAT", DataFileOf({"First"}));
      // Done after both files are written, so that only `name` is out of order and the report must
      // be about it.
      testing::MakeSpecialFile(machine.board_path() / name, kind);
      ProgramEnd end = machine.Run();
      EXPECT_EQ(end.status, 5);
      EXPECT_EQ(end.report, report);
      // symlink_status looks at the entry itself without following it, so this shows that the run
      // put no regular file in its place.
      EXPECT_NE(std::filesystem::symlink_status(machine.board_path() / name).type(),
                std::filesystem::file_type::regular);
    }
  }
}

TEST_F(StartupTest, ReadOnlyDataFileLoadsThenEndsWithError5AtTheSave) {
  std::string before = machine_.ReadFile("KESMOR.DAT");
  std::filesystem::permissions(machine_.board_path() / "KESMOR.DAT",
                               std::filesystem::perms::owner_read);
  // Slot 1 on the screen proves that the load worked, so the error 5 that follows belongs to the
  // save that X starts.
  machine_.keyboard().Inspect(
      [&] { EXPECT_EQ(machine_.screen().RowText(4).substr(0, 14), "    1) First  "); });
  machine_.keyboard().Type("X");
  ProgramEnd end = machine_.Run();
  EXPECT_EQ(end.status, 5);
  EXPECT_EQ(end.report, "Runtime error 005 at 0130:0200.\r\n");
  EXPECT_EQ(machine_.ReadFile("KESMOR.DAT"), before);
}

TEST_F(StartupTest, KeyboardBreakEndsWith255AndSavesNothing) {
  std::string before = machine_.ReadFile("KESMOR.DAT");
  machine_.keyboard().Break();
  ProgramEnd end = machine_.Run();
  EXPECT_EQ(end.status, 255);
  EXPECT_EQ(end.report, "^C\r\n");
  EXPECT_EQ(machine_.ReadFile("KESMOR.DAT"), before);
}

TEST_F(StartupTest, SecondProgramOnTheSameBoardEndsWithError5) {
  std::string before = machine_.ReadFile("KESMOR.DAT");
  // The callback runs inside the first program's Run, while that program holds the board, so the
  // second starts and ends within it.
  machine_.keyboard().Inspect([&] {
    // Lends only its screen, display and keyboard; the board is the first machine's. No key is
    // scripted for it, so the second program has to end before it asks for one.
    HeadlessMachine second;
    Program other(Platform{second.screen(),
                           second.display(),
                           second.keyboard(),
                           machine_.program().platform.speaker,
                           machine_.program().platform.clock,
                           {}},
                  BoardDirectory(machine_.board_path()));
    ProgramEnd end = RunProgram(other);
    EXPECT_EQ(end.status, 5);
    // The first program, in this process, holds it.
    const passwd* user = ::getpwuid(::geteuid());
    // A failed ASSERT leaves only this lambda, so the first program still gets its X.
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(end.report, "Runtime error 005 at 0110:0101.\r\nThe board is in use by process " +
                              std::to_string(::getpid()) + " of user " + user->pw_name + ".\r\n");
    EXPECT_EQ(machine_.ReadFile("KESMOR.DAT"), before);
  });
  machine_.keyboard().Type("X");
  EXPECT_EQ(machine_.Run().status, 0);
}

TEST_F(StartupTest, DataBytesShowAsGlyphsAndNeverMoveTheCursor) {
  // LF-only line ends make one long line: slot 1 shows the LFs as their glyph.
  machine_.WriteFile("KESMOR.DAT", "ab\ncd\x07\x08\tef\n");
  machine_.keyboard()
      .Inspect([&] {
        // Eleven bytes fill eleven cells: LF shows as ◙, 07h as •, 08h as ◘ and the tab as ○, and
        // slot 11 keeps its column.
        EXPECT_EQ(
            machine_.screen().RowText(4),
            "    1) ab◙cd•◘○ef◙                          11)                                 ");
        EXPECT_EQ(machine_.screen().RowText(5).substr(0, 10), "    2)    ");
      })
      .Type("X");
  EXPECT_EQ(machine_.Run().status, 0);
}

TEST(PrepareDisplayTest, MonochromeAdapterGivesMode7AndOthersMode3) {
  for (bool monochrome : {false, true}) {
    // The facts go in through the constructor, so each adapter needs a new machine.
    PlatformFacts facts;
    facts.monochrome_adapter = monochrome;
    HeadlessMachine machine(facts);
    PrepareDisplay(machine.program());
    EXPECT_EQ(machine.screen().video_mode(), monochrome ? 7 : 3);
  }
}

TEST(PrepareDisplayTest, RefusedDriverEndsWithItsNameAndStatus1) {
  PlatformFacts facts;
  facts.refused_registration = 3;
  HeadlessMachine machine(facts);
  machine.WriteFile("KESMOR.CFG", kConfig);
  machine.WriteFile("KESMOR.DAT", TwentyLines(kDots));
  ProgramEnd end = machine.Run();
  EXPECT_EQ(end.status, 1);
  // Only the driver's name and the colon are compared, not the text after them.
  EXPECT_EQ(end.report.substr(0, 6), "Herc: ");
}

// Adds nothing to StartupTest but a suite name of its own.
class ExitQuestionTest : public StartupTest {};

TEST_F(ExitQuestionTest, IgnoresOtherKeysAndTakesYFromAnExtendedKey) {
  Program& program = machine_.program();
  // No Run comes before the question here, so the flag is set by hand.
  program.session.data_changed = true;
  machine_.keyboard()
      .Inspect([&] {
        EXPECT_EQ(
            machine_.screen().RowText(18),
            "Data has been changed, Do yo want to update the menu files? Y/N                 ");
      })
      .Type("A\r\x1b")
      .Extended(testing::scan::kShiftF6)  // 0, then 59h: the code of Y
      .Inspect([] { FAIL() << "the question asked for another key after Y"; });
  // The last callback must stay unread in the queue: it fails the test if the question asks for a
  // key after Y.
  AskExitQuestion(program);
  EXPECT_FALSE(program.session.data_changed);  // the menu files were written
  EXPECT_EQ(machine_.screen().RowText(18), std::string(80, ' '));
}

TEST_F(ExitQuestionTest, NLeavesTheMenusUnwritten) {
  Program& program = machine_.program();
  program.session.data_changed = true;
  machine_.keyboard().Type("n");
  AskExitQuestion(program);
  // Writing the menu files clears the flag, not answering the question, so after N it still
  // stands.
  EXPECT_TRUE(program.session.data_changed);
  EXPECT_FALSE(machine_.FileExists("BULLETIN.BBS"));
}

}  // namespace
}  // namespace kesmor
