// The one rule of a bare `kesmor undo`, whatever has aged out of the history: it takes back the
// newest command that stands and is no undo, with the menus-only entries after it; `undo N` takes
// back entry N alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/board_snapshot.h"
#include "support/headless.h"
#include "support/subcommand_run.h"

namespace kesmor::testing {
namespace {

// Slots 1, 2 and 4 in use with ANSI files, and old menus.
void WriteBoard(const TempBoard& board) {
  board.WriteFile("KESMOR.CFG", "Yes\r\nNo\r\nUndo rule\r\n0;33;44\r\n0;30;47\r\n");
  board.WriteFile("KESMOR.DAT",
                  DataFileOf({"Bulletin 1", "Bulletin 2", std::string(30, '.'), "Bulletin 4"}));
  for (int n : {1, 2, 4}) {
    board.WriteFile("BULLET" + std::to_string(n) + ".BBS", "plain " + std::to_string(n));
    board.WriteFile("BULLET" + std::to_string(n) + ".CLR", "ansi " + std::to_string(n));
  }
  board.WriteFile("BULLETIN.BBS", "old plain menu");
  board.WriteFile("BULLETIN.CLR", "old ansi menu");
}

struct Step {
  std::vector<std::string> arguments;
  std::string out;  // what it says on the standard output
  int status = 0;
};

struct RuleCase {
  std::string name;
  std::string bounds;  // KESMOR_HISTORY
  std::vector<Step> steps;
  bool swapped;   // slots 1 and 2 exchanged at the end
  int check = 0;  // what `kesmor check` ends with then
};

void PrintTo(const RuleCase& c, std::ostream* os) { *os << c.name; }

class UndoRuleTest : public ::testing::TestWithParam<RuleCase> {};

INSTANTIATE_TEST_SUITE_P(
    Cases, UndoRuleTest,
    ::testing::Values(
        // The undo of an undo's undo, its chain's first entries aged out: no command stands, and a
        // bare undo never does the swap again.
        RuleCase{"AgedOutChainDoesNothingAgain",
                 "2",
                 {{{"swap", "1", "2"}, ""},
                  {{"undo"}, "undid entry 1: swap 1 2\n"},
                  {{"undo", "2"}, "undid entry 2: undo\n"},
                  {{"undo", "3"}, "undid entry 3: undo 2\n"},
                  {{"undo"}, "", 65}},
                 false},
        // After swap, undo, undo 2 the swap stands again, done again by entry 3: a bare undo takes
        // the swap back by undoing entry 3, which holds its originals now; then nothing stands.
        RuleCase{"TheCommandDoneAgainGoesBackThroughItsUndo",
                 "20",
                 {{{"swap", "1", "2"}, ""},
                  {{"undo"}, "undid entry 1: swap 1 2\n"},
                  {{"undo", "2"}, "undid entry 2: undo\n"},
                  {{"undo"}, "undid entry 3: undo 2\n"},
                  {{"undo"}, "", 65}},
                 false},
        // The menus after a command go back with it; `undo N` on the menus alone takes them only.
        RuleCase{"MenusGoBackWithTheCommandBeforeThem",
                 "20",
                 {{{"swap", "1", "2"}, ""},
                  {{"menus"}, ""},
                  {{"undo"}, "undid entry 2: menus\nundid entry 1: swap 1 2\n"}},
                 false},
        RuleCase{
            "UndoOfTheMenusEntryAlone",
            "20",
            {{{"swap", "1", "2"}, ""}, {{"menus"}, ""}, {{"undo", "2"}, "undid entry 2: menus\n"}},
            true,
            1}),
    CaseName());

TEST_P(UndoRuleTest, ABareUndoTakesBackTheNewestStandingCommand) {
  const RuleCase& c = GetParam();
  TempBoard board;
  WriteBoard(board);
  // The menus of the board as it is, kept in no history.
  ASSERT_EQ(
      RunSubcommand(KESMOR_BINARY, board.board_path(), {"menus"}, {"KESMOR_HISTORY=0"}).status, 0);
  const DirectorySnapshot before = SnapshotOf(board.board_path());
  const std::string menus = board.ReadFile("BULLETIN.BBS");
  const std::vector<std::string> settings = {"KESMOR_HISTORY=" + c.bounds};
  for (const Step& step : c.steps) {
    const SubcommandEnd end =
        RunSubcommand(KESMOR_BINARY, board.board_path(), step.arguments, settings);
    EXPECT_EQ(end.status, step.status) << step.arguments[0] << ": " << end.errors;
    EXPECT_EQ(end.out, step.out) << step.arguments[0];
  }
  const DirectorySnapshot after = SnapshotOf(board.board_path());
  if (c.swapped) {
    EXPECT_EQ(board.ReadFile("BULLET1.BBS"), "plain 2");
    EXPECT_EQ(board.ReadFile("BULLETIN.BBS"), menus);
  } else {
    EXPECT_EQ(after, before);
  }
  const SubcommandEnd check = RunSubcommand(KESMOR_BINARY, board.board_path(), {"check"}, settings);
  EXPECT_EQ(check.status, c.check) << check.out << check.errors;
}

}  // namespace
}  // namespace kesmor::testing
