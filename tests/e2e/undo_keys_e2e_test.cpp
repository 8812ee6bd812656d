// Each command at the keys of the real program (tmux, a copy of the demo board) is one entry of
// the history under its key form, and `kesmor undo` afterwards puts the board back as it was
// before the command. Leaving with X and N adds no entry; X and Y is an entry of its own, the
// menus, which one undo takes back together with the command before it.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/board_snapshot.h"
#include "support/demo_in_tmux.h"
#include "support/headless.h"
#include "support/subcommand_run.h"
#include "support/tmux_board.h"
#include "support/tmux_session.h"

namespace kesmor::testing {
namespace {

constexpr char kExitQuestion[] = "Do yo want to update the menu files? Y/N";

// Waits for `shown` on the screen, then types `keys` (Enter after them with `enter`).
struct Step {
  std::string shown;
  std::string keys;
  bool enter = false;
};

struct KeyCase {
  std::string name;
  std::vector<Step> before;   // done before the board's picture is taken
  std::vector<Step> command;  // the command, and the exit
  std::string key_form;       // as the history tells it
};

Step Answer(std::string shown, std::string text) {
  return {std::move(shown), std::move(text), true};
}
Step Key(std::string shown, std::string key) { return {std::move(shown), std::move(key), false}; }

const std::vector<Step> kSwap12 = {Key("OPTIONS:", "S"), Answer("Enter a bulletin number:", "1"),
                                   Answer("Swap with bulletin number:", "2"),
                                   Key("1) House rules", "")};

// Leaving without the menus.
std::vector<Step> ThenExit(std::vector<Step> steps) {
  steps.push_back(Key("OPTIONS:", "X"));
  steps.push_back(Key(kExitQuestion, "N"));
  return steps;
}

const KeyCase kCases[] = {
    {"Add",
     {},
     ThenExit({Key("OPTIONS:", "A"), Answer("Enter the bulletin number:", "3"),
               Answer("Enter the bulletin option:", "Harbour news"),
               Answer("Enter NON ANSI bulletin file name:", "NEWS.TXT"),
               Answer("Enter ANSI bulletin file name, ENTER to use same file:", ""),
               Key("3) Harbour news", "")}),
     "A 3"},
    {"Insert",
     {},
     ThenExit({Key("OPTIONS:", "I"), Answer("Enter the bulletin number:", "2"),
               Answer("Enter the bulletin option:", "Harbour news"),
               Answer("Enter NON ANSI bulletin file name:", "NEWS.TXT"),
               Answer("Enter ANSI bulletin file name, ENTER to use same file:", ""),
               Key("3) House rules", "")}),
     "I 2"},
    {"Revise",
     {},
     ThenExit({Key("OPTIONS:", "R"), Answer("Enter the bulletin number:", "1"),
               Answer("Enter the bulletin option (ENTER to skip):", "Welcome aboard"),
               Answer("Enter NON ANSI bulletin file name (ENTER to skip):", "NEWS.TXT"),
               Answer("Enter ANSI bulletin file name (ENTER to SKIP):", ""),
               Key("1) Welcome aboard", "")}),
     "R 1"},
    {"DeleteYes",
     {},
     ThenExit({Key("OPTIONS:", "D"), Answer("Enter the bulletin number:", "4"),
               Key("Are you sure? Y/N", "Y")}),
     "D 4 Y"},
    {"Swap", {}, ThenExit(kSwap12), "S 1 2"},
    // A delete answered N saves the table as it is, and that leaves the swap's entry standing.
    {"SwapThenDeleteNo",
     {},
     [] {
       std::vector<Step> steps = kSwap12;
       steps.push_back(Key("OPTIONS:", "D"));
       steps.push_back(Answer("Enter the bulletin number:", "4"));
       steps.push_back(Key("Are you sure? Y/N", "N"));
       return ThenExit(steps);
     }(),
     "S 1 2"},
    {"Move",
     {},
     ThenExit({Key("OPTIONS:", "M"), Answer("Enter a bulletin number:", "2"),
               Answer("Move to number:", "9"), Key("9) House rules", "")}),
     "M 2 9"},
    {"Pack", {}, ThenExit({Key("OPTIONS:", "P"), Key("6) Sysop contact hours", "")}), "P"},
    // The menus clear what the exit would ask about: X leaves at once.
    {"CreateMenus", {}, {Key("OPTIONS:", "C"), Key("OPTIONS:", "X")}, "C"},
};

class UndoAtTheKeysTest : public ::testing::TestWithParam<KeyCase> {};

::testing::AssertionResult Perform(DemoBoardInTmux& demo, const std::vector<Step>& steps) {
  for (const Step& step : steps) {
    if (::testing::AssertionResult shown = demo.session().WaitForText(step.shown); !shown) {
      return shown;
    }
    if (!step.keys.empty()) demo.session().SendText(step.keys);
    if (step.enter) demo.session().SendKey("Enter");
  }
  return ::testing::AssertionSuccess();
}

TEST_P(UndoAtTheKeysTest, UndoAfterwardsPutsTheBoardBackAsBeforeTheCommand) {
  if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
  const KeyCase& key_case = GetParam();
  DemoBoardInTmux demo({}, [](const std::filesystem::path& board) {
    std::ofstream(board / "NEWS.TXT", std::ios::binary) << "Harbour news\r\n";
  });
  ASSERT_TRUE(demo.WaitForMainScreen());
  ASSERT_TRUE(Perform(demo, key_case.before));
  const DirectorySnapshot before = SnapshotOf(demo.board());
  ASSERT_TRUE(Perform(demo, key_case.command));
  ASSERT_EQ(demo.session().WaitForExit(), 0) << demo.session().Capture();
  ASSERT_NE(SnapshotOf(demo.board()), before);

  // The newest entry is the command's: the exit without the menus added none.
  const SubcommandEnd undo = RunSubcommand(KESMOR_BINARY, demo.board(), {"undo"});
  EXPECT_EQ(undo.status, 0) << undo.errors;
  const std::string entry = key_case.before.empty() ? "1" : "2";
  EXPECT_EQ(undo.out, "undid entry " + entry + ": " + key_case.key_form + "\n");
  EXPECT_EQ(SnapshotOf(demo.board()), before);

  const SubcommandEnd history = RunSubcommand(KESMOR_BINARY, demo.board(), {"history"});
  EXPECT_EQ(history.status, 0) << history.errors;
  std::istringstream lines(history.out);
  std::string newest, command;
  std::getline(lines, newest);
  std::getline(lines, command);
  const std::string undo_number = key_case.before.empty() ? "2" : "3";
  EXPECT_TRUE(std::regex_search(newest, std::regex("^" + undo_number + "  .*  undo  slots ")))
      << history.out;
  EXPECT_TRUE(std::regex_search(command, std::regex("^" + entry + "  .*  " + key_case.key_form +
                                                    "  slots .*  undone by " + undo_number + "$")))
      << history.out;
  if (!key_case.before.empty()) {
    std::string first;
    std::getline(lines, first);
    EXPECT_TRUE(std::regex_search(
        first,
        std::regex("^1  .*  S 1 2  slots 1 \"Welcome to Harbourlight\", 2 \"House rules\"  ")))
        << history.out;
  }
}

INSTANTIATE_TEST_SUITE_P(Keys, UndoAtTheKeysTest, ::testing::ValuesIn(kCases), CaseName());

// One mistake, one undo: after D 4 Y and the exit's Y, the exit's menus are an entry of their own,
// after the delete's, and a bare undo takes back both, newest first: the board is as it was before
// the delete, menus included.
TEST(UndoAtTheKeysTest, OneUndoAfterADeleteAndTheExitsMenusGivesBackTheBoardBeforeTheDelete) {
  if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
  DemoBoardInTmux demo;
  ASSERT_TRUE(demo.WaitForMainScreen());
  const DirectorySnapshot before = SnapshotOf(demo.board());
  ASSERT_TRUE(Perform(
      demo, {Key("OPTIONS:", "D"), Answer("Enter the bulletin number:", "4"),
             Key("Are you sure? Y/N", "Y"), Key("OPTIONS:", "X"), Key(kExitQuestion, "Y")}));
  ASSERT_EQ(demo.session().WaitForExit(), 0) << demo.session().Capture();
  ASSERT_NE(SnapshotOf(demo.board()), before);

  const SubcommandEnd undo = RunSubcommand(KESMOR_BINARY, demo.board(), {"undo"});
  EXPECT_EQ(undo.status, 0) << undo.errors;
  EXPECT_EQ(undo.out, "undid entry 2: X Y\nundid entry 1: D 4 Y\n");
  EXPECT_EQ(SnapshotOf(demo.board()), before);
  // Nothing stands to undo now but the undos themselves.
  const SubcommandEnd again = RunSubcommand(KESMOR_BINARY, demo.board(), {"undo"});
  EXPECT_EQ(again.status, 65);
  EXPECT_EQ(again.errors,
            "kesmor: nothing to undo: every entry in the history is undone or an undo\n");
}

// A bounds value of no form the history takes refuses the full-screen program before the screen
// or the board is touched, as it refuses a subcommand.
TEST(HistoryBoundsAtTheKeysTest, AValueOfNoFormEndsTheProgramBeforeTheScreen) {
  if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
  TempBoard board;
  CopyBoard(KESMOR_DEMO_DIR, board.board_path().string());
  const DirectorySnapshot before = SnapshotOf(board.board_path());
  TmuxOptions options;
  options.directory = board.board_path();
  options.environment.emplace_back("KESMOR_HISTORY", "20,lots");
  TmuxSession session(KESMOR_BINARY, options);
  ASSERT_EQ(session.WaitForExit(), 64);
  // The line wraps at the pane's 80 columns.
  std::string shown = session.Row(1) + session.Row(2);
  shown.erase(shown.find_last_not_of(' ') + 1);
  EXPECT_EQ(shown,
            "kesmor: KESMOR_HISTORY is 20,lots: it takes UNITS or UNITS,BYTES (K, M or G after "
            "BYTES), 0 for no history");
  EXPECT_EQ(SnapshotOf(board.board_path()), before);
  EXPECT_FALSE(board.FileExists(kHistoryDirectoryName));
}

}  // namespace
}  // namespace kesmor::testing
