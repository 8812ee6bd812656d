// Random sequences of changing subcommands and bare undos under small history bounds, some
// bulletins larger than the byte bound, run by the real program against a model of the board
// before each entry: a bare undo gives back the board before the entry it names, or is refused
// because nothing stands or because the command it reached cannot be undone, and never fails
// otherwise; the board checks clean throughout.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/board_snapshot.h"
#include "support/headless.h"
#include "support/subcommand_run.h"

namespace kesmor::testing {
namespace {

// Slots 1, 2, 4, 5, 7 and 8 in use with ANSI files; slots 4 and 8 hold bulletins of 3 KiB.
void WriteStartingBoard(const TempBoard& board) {
  board.WriteFile("KESMOR.CFG", "Yes\r\nYes\r\nSmall bounds\r\n0;44;33\r\n0;47;30\r\n");
  std::string table;
  for (int n = 1; n <= 20; ++n) {
    const bool used = n % 3 != 0 && n <= 8;
    std::string description = used ? "Bulletin " + std::to_string(n) : std::string(30, '.');
    description.resize(30, ' ');
    table += description + "\r\n";
    if (!used) continue;
    const std::string body = n % 4 == 0 ? std::string(3072, 'b') + "\r\n" : "plain\r\n";
    board.WriteFile("BULLET" + std::to_string(n) + ".BBS", std::to_string(n) + body);
    board.WriteFile("BULLET" + std::to_string(n) + ".CLR", std::to_string(n) + body);
  }
  board.WriteFile("KESMOR.DAT", table);
  board.WriteFile("NEW.TXT", "a new bulletin\r\n");
  board.WriteFile("BIG.TXT", std::string(4096, 'g') + "\r\n");
}

std::vector<std::string> RandomCommand(std::mt19937& random) {
  auto slot = [&random] { return std::to_string(std::uniform_int_distribution<>(1, 10)(random)); };
  switch (std::uniform_int_distribution<>(0, 6)(random)) {
    case 0:
      return {"swap", slot(), slot()};
    case 1:
      return {"move", slot(), slot()};
    case 2:
      return {"delete", slot()};
    case 3:
      return {"add", slot(), "Added",
              std::uniform_int_distribution<>(0, 1)(random) == 0 ? "NEW.TXT" : "BIG.TXT"};
    case 4:
      return {"revise", slot(), "--description", "Revised"};
    case 5:
      return {"pack"};
    default:
      return {"insert", slot(), "Inserted", "NEW.TXT"};
  }
}

struct Sequence {
  std::string bounds;  // KESMOR_HISTORY
  unsigned seed;
};

void PrintTo(const Sequence& s, std::ostream* os) { *os << s.bounds << " seed " << s.seed; }

class UndoSmallBoundsTest : public ::testing::TestWithParam<Sequence> {};

TEST_P(UndoSmallBoundsTest, EveryBareUndoGivesBackTheBoardBeforeItsEntryOrSaysWhyNot) {
  const Sequence& s = GetParam();
  TempBoard board;
  WriteStartingBoard(board);
  const std::vector<std::string> settings = {"KESMOR_HISTORY=" + s.bounds};
  auto kesmor = [&](const std::vector<std::string>& arguments) {
    return RunSubcommand(KESMOR_BINARY, board.board_path(), arguments, settings);
  };
  std::mt19937 random(s.seed);
  // The board before each entry, by the entry's number: each done command and each undo makes one.
  std::map<std::uint64_t, DirectorySnapshot> before;
  std::uint64_t next = 1;
  int undone = 0;
  for (int step = 0; step < 40; ++step) {
    const DirectorySnapshot now = SnapshotOf(board.board_path());
    if (std::uniform_int_distribution<>(0, 2)(random) == 0) {
      const SubcommandEnd undo = kesmor({"undo"});
      if (undo.status == 0) {
        std::smatch undid;
        ASSERT_TRUE(std::regex_match(undo.out, undid, std::regex("^undid entry ([0-9]+): .*\n$")))
            << "step " << step << ": " << undo.out;
        const std::uint64_t n = std::stoull(undid[1].str());
        ASSERT_TRUE(before.contains(n)) << "step " << step << ": " << undo.out;
        ASSERT_EQ(SnapshotOf(board.board_path()), before.at(n))
            << "step " << step << ": " << undo.out;
        before[next++] = now;
        ++undone;
      } else {
        ASSERT_EQ(undo.status, 65) << "step " << step << ": " << undo.errors;
        const bool nothing = undo.errors.find("nothing to undo") != std::string::npos;
        const bool unkept = undo.errors.find("cannot be undone") != std::string::npos;
        ASSERT_TRUE(nothing || unkept) << "step " << step << ": " << undo.errors;
        ASSERT_EQ(SnapshotOf(board.board_path()), now) << "step " << step;
      }
      continue;
    }
    const std::vector<std::string> command = RandomCommand(random);
    const SubcommandEnd end = kesmor(command);
    std::string told;
    for (const std::string& word : command) told += word + " ";
    if (end.status == 0) {
      before[next++] = now;
    } else {
      ASSERT_EQ(end.status, 65) << "step " << step << ": " << told << end.errors;
      ASSERT_EQ(SnapshotOf(board.board_path()), now) << "step " << step << ": " << told;
    }
    if (step % 8 == 7) {
      const SubcommandEnd check = kesmor({"check"});
      ASSERT_EQ(check.status, 0) << "step " << step << ": " << check.out;
    }
  }
  EXPECT_GE(undone, 3);
  const SubcommandEnd check = kesmor({"check"});
  EXPECT_EQ(check.status, 0) << check.out;
}

INSTANTIATE_TEST_SUITE_P(Sequences, UndoSmallBoundsTest,
                         ::testing::Values(Sequence{"2", 1}, Sequence{"2", 5}, Sequence{"3", 11},
                                           Sequence{"3,2K", 17}, Sequence{"3,6K", 29}));

}  // namespace
}  // namespace kesmor::testing
