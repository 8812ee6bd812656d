// However many names a command looks up in another letter case, it lists the board directory at
// most once: every subcommand, and every command typed at the keys, on a board whose files all
// lie in lower case among others (each board name then misses its upper-case form).
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "cli/board_change.h"
#include "cli/board_check.h"
#include "cli/board_listing.h"
#include "cli/bulletin_view.h"
#include "support/captured_output.h"
#include "support/faulty_file_system.h"
#include "support/headless.h"

namespace kesmor::testing {
namespace {

const std::string kDots(30, '.');

// Slots 1, 2 and 5 in use, ANSI files on, every file of the board and the sources in lower case.
void WriteLowerCaseBoard(const TempBoard& board) {
  board.WriteFile("kesmor.cfg", "Y\r\nN\r\nLower\r\n0;44;33\r\n0;47;30\r\n");
  board.WriteFile("kesmor.dat", DataFileOf({"One", "Two", kDots, kDots, "Five"}));
  for (int n : {1, 2, 5}) {
    board.WriteFile("bullet" + std::to_string(n) + ".bbs", "plain\r\n");
    board.WriteFile("bullet" + std::to_string(n) + ".clr", "ansi\r\n");
  }
  board.WriteFile("bulletin.bbs", "old menu\r\n");
  board.WriteFile("news.txt", "news\r\n");
  board.WriteFile("news.clr", "\x1b[1mnews\r\n");
  for (int i = 0; i < 20; ++i) board.WriteFile("stray" + std::to_string(i), "");
}

long Listings(const std::vector<std::string>& log, std::size_t from, std::size_t to) {
  return std::count(log.begin() + static_cast<long>(from), log.begin() + static_cast<long>(to),
                    "list");
}

BoardChange Change(BoardChange::Verb verb, int first = 0, int second = 0) {
  BoardChange change;
  change.verb = verb;
  change.first = first;
  change.second = second;
  return change;
}

struct Subcommand {
  std::string name;
  std::function<int(const SubcommandContext&)> run;
  int status = 0;
};

std::vector<Subcommand> Subcommands() {
  using Verb = BoardChange::Verb;
  auto changing = [](BoardChange change) {
    return [change](const SubcommandContext& context) { return RunBoardChange(context, change); };
  };
  BoardChange add = Change(Verb::kAdd, 3);
  add.description = "Three";
  add.plain = "NEWS.TXT";
  add.ansi = "NEWS.CLR";
  BoardChange insert = add;
  insert.verb = Verb::kInsert;
  insert.first = 2;
  insert.menus = true;
  BoardChange revise = Change(Verb::kRevise, 5);
  revise.description = "Revised";
  revise.plain = "NEWS.TXT";
  revise.ansi = "NEWS.CLR";
  BoardChange pack = Change(Verb::kPack);
  pack.menus = true;
  return {
      {"add", changing(add)},
      {"insert --menus", changing(insert)},
      {"revise", changing(revise)},
      {"delete", changing(Change(Verb::kDelete, 2))},
      {"swap", changing(Change(Verb::kSwap, 1, 5))},
      {"move", changing(Change(Verb::kMove, 5, 1))},
      {"pack --menus", changing(pack)},
      {"menus", changing(Change(Verb::kMenus))},
      {"list", [](const SubcommandContext& c) { return ListBoard(c, /*json=*/false); }},
      // Its old menu is not what the menus of this board would be: a finding, status 1.
      {"check", [](const SubcommandContext& c) { return CheckBoard(c); }, 1},
      {"show", [](const SubcommandContext& c) { return ShowBulletin(c, 5, /*ansi=*/true, false); }},
  };
}

TEST(OneListingTest, EverySubcommandListsTheBoardOnce) {
  for (const Subcommand& subcommand : Subcommands()) {
    TempBoard board;
    WriteLowerCaseBoard(board);
    const auto before = board.Files();
    FaultyFileSystem twin;
    CapturedOutput output;
    SubcommandContext context = output.Context(board.board_path());
    context.files = &twin;
    EXPECT_EQ(subcommand.run(context), subcommand.status) << subcommand.name << output.err();
    EXPECT_EQ(Listings(twin.log(), 0, twin.log().size()), 1) << subcommand.name;
    if (subcommand.name != "list" && subcommand.name != "check" && subcommand.name != "show") {
      EXPECT_NE(board.Files(), before) << subcommand.name;
    }
  }
}

// At the keys each command lists the board at most once, and lists it afresh: a source another
// program put there in lower case between two commands is found by the next.
TEST(OneListingTest, EveryCommandAtTheKeysListsTheBoardAtMostOnce) {
  HeadlessMachine machine;
  WriteLowerCaseBoard(machine);
  FaultyFileSystem twin;
  machine.program().session.board.set_files(twin);
  std::vector<std::size_t> starts;  // where each command's calls begin in the twin's log
  WatchedKeyboard& keys = machine.keyboard();
  auto command = [&](std::string_view key) -> WatchedKeyboard& {
    keys.Inspect([&] { starts.push_back(twin.log().size()); });
    keys.Type(key);
    return keys;
  };
  command("R").Line("5").Line("").Line("LATER.TXT").Line("");  // not there: refused
  keys.Inspect([&] { machine.WriteFile("later.txt", "made by another program\r\n"); });
  command("R").Line("5").Line("").Line("LATER.TXT").Line("");
  keys.Inspect([&] {
    EXPECT_NE(machine.ReadFile("bullet5.bbs").find("made by another program"), std::string::npos);
  });
  command("A").Line("3").Line("Three").Line("NEWS.TXT").Line("NEWS.CLR");
  command("I").Line("2").Line("Inserted").Line("NEWS.TXT").Line("");
  command("D").Line("1").Type("Y");
  command("S").Line("1").Line("4");
  command("M").Line("6").Line("1");
  command("P");
  command("C");
  command("X");  // the menus are as C wrote them: nothing is asked
  const ProgramEnd end = machine.Run();
  ASSERT_EQ(end.status, 0) << end.report;
  ASSERT_EQ(keys.remaining(), 0u);
  starts.push_back(twin.log().size());
  ASSERT_EQ(starts.size(), 11u);
  EXPECT_LE(Listings(twin.log(), 0, starts[0]), 1) << "the start";
  for (std::size_t i = 0; i + 1 < starts.size(); ++i) {
    EXPECT_LE(Listings(twin.log(), starts[i], starts[i + 1]), 1) << "command " << i + 1;
  }
}

}  // namespace
}  // namespace kesmor::testing
