// Random sequences of changing subcommands with undos among them, run by the real program against
// a model of what the board held after each step: every undo must give back the picture of the
// board before the command it takes back, and undoing everything the original board.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "support/board_snapshot.h"
#include "support/headless.h"
#include "support/subcommand_run.h"

namespace kesmor::testing {
namespace {

void WriteStartingBoard(const TempBoard& board) {
  board.WriteFile("KESMOR.CFG", "Yes\r\nYes\r\nSequence board\r\n0;44;33\r\n0;47;30\r\n");
  std::string table;
  for (int n = 1; n <= 20; ++n) {
    const bool used = n % 3 != 0 && n <= 9;
    std::string description = used ? "Bulletin " + std::to_string(n) : std::string(30, '.');
    description.resize(30, ' ');
    table += description + "\r\n";
    if (used) {
      board.WriteFile("BULLET" + std::to_string(n) + ".BBS", "plain " + std::to_string(n) + "\r\n");
      board.WriteFile("BULLET" + std::to_string(n) + ".CLR", "ansi " + std::to_string(n) + "\r\n");
    }
  }
  board.WriteFile("KESMOR.DAT", table);
  board.WriteFile("NEW.TXT", "a new bulletin\r\n");
}

// One changing subcommand, drawn at random; some are refused by the board (a free slot, a taken
// one), which must change nothing and leave no entry.
std::vector<std::string> RandomCommand(std::mt19937& random) {
  auto slot = [&random] { return std::to_string(std::uniform_int_distribution<>(1, 12)(random)); };
  switch (std::uniform_int_distribution<>(0, 6)(random)) {
    case 0:
      return {"swap", slot(), slot()};
    case 1:
      return {"move", slot(), slot()};
    case 2:
      return {"delete", slot()};
    case 3:
      return {"add", slot(), "Added", "NEW.TXT"};
    case 4:
      return {"revise", slot(), "--description", "Revised"};
    case 5:
      return {"pack"};
    default:
      return {"insert", slot(), "Inserted", "NEW.TXT"};
  }
}

// Enough room that no entry still to be taken back ages out: commands and undos are entries alike.
const std::vector<std::string> kRoomy = {"KESMOR_HISTORY=100"};

SubcommandEnd Kesmor(const TempBoard& board, const std::vector<std::string>& arguments) {
  return RunSubcommand(KESMOR_BINARY, board.board_path(), arguments, kRoomy);
}

class UndoSequenceTest : public ::testing::TestWithParam<unsigned> {};

TEST_P(UndoSequenceTest, EveryUndoGivesBackTheBoardBeforeTheCommandItTakesBack) {
  TempBoard board;
  WriteStartingBoard(board);
  std::mt19937 random(GetParam());
  // The pictures before each command still standing, the newest last.
  std::vector<DirectorySnapshot> standing;
  const DirectorySnapshot start = SnapshotOf(board.board_path());
  int done = 0;
  int undone = 0;
  for (int step = 0; step < 24; ++step) {
    const DirectorySnapshot now = SnapshotOf(board.board_path());
    if (!standing.empty() && std::uniform_int_distribution<>(0, 3)(random) == 0) {
      const SubcommandEnd undo = Kesmor(board, {"undo"});
      ASSERT_EQ(undo.status, 0) << "step " << step << ": " << undo.errors;
      ASSERT_EQ(SnapshotOf(board.board_path()), standing.back()) << "step " << step;
      standing.pop_back();
      ++undone;
      continue;
    }
    const std::vector<std::string> command = RandomCommand(random);
    const SubcommandEnd end = Kesmor(board, command);
    std::string told;
    for (const std::string& word : command) told += word + " ";
    if (end.status == 0) {
      standing.push_back(now);
      ++done;
    } else {
      ASSERT_EQ(end.status, 65) << "step " << step << ": " << told << end.errors;
      ASSERT_EQ(SnapshotOf(board.board_path()), now) << "step " << step << ": " << told;
    }
  }
  // The seed gave a sequence worth the name.
  EXPECT_GE(done, 8);
  EXPECT_GE(undone, 2);
  // Everything still standing taken back, newest first: the board it started as.
  while (!standing.empty()) {
    const SubcommandEnd undo = Kesmor(board, {"undo"});
    ASSERT_EQ(undo.status, 0) << undo.errors;
    ASSERT_EQ(SnapshotOf(board.board_path()), standing.back());
    standing.pop_back();
  }
  EXPECT_EQ(SnapshotOf(board.board_path()), start);
  const SubcommandEnd check = Kesmor(board, {"check"});
  EXPECT_EQ(check.status, 0) << check.out;
}

INSTANTIATE_TEST_SUITE_P(Seeds, UndoSequenceTest, ::testing::Values(1U, 7U, 23U, 2026U));

}  // namespace
}  // namespace kesmor::testing
