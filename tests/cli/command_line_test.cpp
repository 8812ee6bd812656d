// The read-only subcommands reached through the real program's command line, from the board
// directory and with -C, and the help that names every subcommand.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "support/headless.h"
#include "support/subcommand_run.h"

namespace kesmor::testing {
namespace {

void MakeBoard(const TempBoard& board) {
  board.WriteFile("KESMOR.CFG", "No\r\nNo\r\nLine test\r\n\r\n\r\n");
  board.WriteFile("KESMOR.DAT", DataFileOf({"Harbour news"}));
  board.WriteFile("BULLET1.BBS", "\x0c\r\nQuay\x1b]0;title\x07 open\r\n");
}

TEST(CommandLineTest, ListShowAndCheckRunFromTheBoardOrWithC) {
  TempBoard board;
  MakeBoard(board);
  const auto before = board.Files();
  for (bool with_c : {false, true}) {
    const std::string where = with_c ? "/" : board.board_path().string();
    auto run = [&](std::vector<std::string> arguments) {
      if (with_c) arguments.insert(arguments.begin(), {"-C", board.board_path().string()});
      return RunSubcommand(KESMOR_BINARY, where, arguments);
    };
    const SubcommandEnd list = run({"list"});
    EXPECT_EQ(list.status, 0) << list.errors;
    EXPECT_EQ(list.out.substr(0, list.out.find('\n') + 1), "1\tused\t24\t-\tHarbour news\n");
    EXPECT_EQ(std::count(list.out.begin(), list.out.end(), '\n'), 20);

    const SubcommandEnd show = run({"show", "1"});
    EXPECT_EQ(show.status, 0) << show.errors;
    EXPECT_EQ(show.out, "\x1b[2J\x1b[H\r\nQuay open\r\n");  // the form feed clears; the OSC goes

    const SubcommandEnd free = run({"show", "2"});
    EXPECT_EQ(free.status, 65);
    EXPECT_EQ(free.out, "");

    const SubcommandEnd check = run({"check"});
    EXPECT_EQ(check.status, 0) << check.out;
    EXPECT_EQ(check.out, "");
  }
  EXPECT_EQ(board.Files(), before);
}

// With -C a relative file name is read from where the script runs, not from the board.
TEST(CommandLineTest, WithCRelativeNamesAreTheCallers) {
  TempBoard board;
  MakeBoard(board);
  board.WriteFile("NEWS.TXT", "the board's own\r\n");
  TempBoard caller;
  caller.WriteFile("NEWS.TXT", "the caller's\r\n");
  const SubcommandEnd run =
      RunSubcommand(KESMOR_BINARY, caller.board_path(),
                    {"-C", board.board_path().string(), "add", "2", "From the caller", "NEWS.TXT"});
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(board.ReadFile("BULLET2.BBS"), "\x0c\r\nthe caller's\r\n");
}

TEST(CommandLineTest, HelpNamesEverySubcommand) {
  TempBoard board;
  const SubcommandEnd help = RunSubcommand(KESMOR_BINARY, board.board_path(), {"--help"});
  EXPECT_EQ(help.status, 0);
  for (const char* form :
       {"list [--json]", "show N [--ansi] [--raw]", "check", "add N DESCRIPTION PLAIN [ANSI]",
        "insert N DESCRIPTION PLAIN [ANSI]",
        "revise N [--description TEXT] [--plain FILE] [--ansi FILE]", "delete N", "swap A B",
        "move A B", "pack", "menus", "--menus", "--wait SECONDS", "-C DIR"}) {
    EXPECT_NE(help.out.find(form), std::string::npos) << form;
  }
}

}  // namespace
}  // namespace kesmor::testing
