// A week of an operator's changes to the demo board, run as scripts run them with the real
// program: a bulletin added and revised, the wrong slot deleted and the delete undone, a pack
// undone; after each step the slots are what the operator expects, and the board checks clean.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "support/demo_in_tmux.h"
#include "support/headless.h"
#include "support/subcommand_run.h"
#include "support/tmux_board.h"

namespace kesmor::testing {
namespace {

// `kesmor list` of a board whose slots in use are `used` (number to "BBS\tCLR\tdescription").
std::string ListOf(const std::map<int, std::string>& used) {
  std::string list;
  for (int n = 1; n <= 20; ++n) {
    const auto slot = used.find(n);
    list +=
        std::to_string(n) +
        (slot != used.end() ? "\tused\t" + slot->second : "\tfree\t-\t-\t" + std::string(30, '.')) +
        "\n";
  }
  return list;
}

TEST(WeekOfChangesTest, AMistakenDeleteAndAPackAreUndoneAndTheBoardChecksClean) {
  TempBoard board;
  CopyBoard(KESMOR_DEMO_DIR, board.board_path().string());
  TempDirectory sources;
  const std::filesystem::path fish = sources.path() / "FISH.TXT";
  std::ofstream(fish, std::ios::binary) << "Cod and mackerel off the pier.\r\nTides at six.\r\n";

  auto kesmor = [&board](const std::vector<std::string>& arguments) {
    return RunSubcommand(KESMOR_BINARY, board.board_path(), arguments);
  };
  auto expect_list = [&kesmor](const std::string& expected) {
    const SubcommandEnd list = kesmor({"list"});
    EXPECT_EQ(list.status, 0) << list.errors;
    EXPECT_EQ(list.out, expected);
  };

  const std::string welcome = "97\t130\tWelcome to Harbourlight";
  const std::string rules = "119\t152\tHouse rules";
  const std::string events = "94\t127\tLocal events this month";
  const std::string games = "105\t138\tDoor games guide";
  const std::string files = "87\t120\tFile areas and uploads";
  const std::string sysop = "62\t95\tSysop contact hours";
  expect_list(ListOf({{1, welcome}, {2, rules}, {4, events}, {5, games}, {7, files}, {8, sysop}}));

  // Monday: the fishing report, its header line before the text in both files.
  ASSERT_EQ(kesmor({"add", "3", "Fishing report", fish.string()}).status, 0);
  expect_list(ListOf({{1, welcome},
                      {2, rules},
                      {3, "50\t69\tFishing report"},
                      {4, events},
                      {5, games},
                      {7, files},
                      {8, sysop}}));

  // Tuesday: its description says which month.
  ASSERT_EQ(kesmor({"revise", "3", "--description", "Fishing report, June"}).status, 0);
  const std::string revised = ListOf({{1, welcome},
                                      {2, rules},
                                      {3, "50\t69\tFishing report, June"},
                                      {4, events},
                                      {5, games},
                                      {7, files},
                                      {8, sysop}});
  expect_list(revised);

  // Wednesday: slot 4 deleted where slot 3 was meant, and taken back.
  ASSERT_EQ(kesmor({"delete", "4"}).status, 0);
  expect_list(ListOf({{1, welcome},
                      {2, rules},
                      {3, "50\t69\tFishing report, June"},
                      {5, games},
                      {7, files},
                      {8, sysop}}));
  EXPECT_FALSE(board.FileExists("BULLET4.BBS"));
  const SubcommandEnd undo_delete = kesmor({"undo"});
  EXPECT_EQ(undo_delete.status, 0) << undo_delete.errors;
  EXPECT_EQ(undo_delete.out, "undid entry 3: delete 4\n");
  expect_list(revised);
  EXPECT_EQ(board.ReadFile("BULLET4.BBS"), DemoFile("BULLET4.BBS"));
  EXPECT_EQ(board.ReadFile("BULLET4.CLR"), DemoFile("BULLET4.CLR"));

  // Thursday: a pack, and the operator would rather keep the numbers callers know.
  ASSERT_EQ(kesmor({"pack"}).status, 0);
  expect_list(ListOf({{1, welcome},
                      {2, rules},
                      {3, "50\t69\tFishing report, June"},
                      {4, events},
                      {5, games},
                      {6, files},
                      {7, sysop}}));
  const SubcommandEnd undo_pack = kesmor({"undo"});
  EXPECT_EQ(undo_pack.status, 0) << undo_pack.errors;
  EXPECT_EQ(undo_pack.out, "undid entry 5: pack\n");
  expect_list(revised);
  for (const char* name : {"BULLET7.BBS", "BULLET7.CLR", "BULLET8.BBS", "BULLET8.CLR"}) {
    EXPECT_EQ(board.ReadFile(name), DemoFile(name)) << name;
  }

  const SubcommandEnd check = kesmor({"check"});
  EXPECT_EQ(check.status, 0) << check.out << check.errors;
  EXPECT_EQ(check.out, "");
}

}  // namespace
}  // namespace kesmor::testing
