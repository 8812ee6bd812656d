// The read-only subcommands reached through the real program's command line, from the board
// directory and with -C, and the help that names every subcommand.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/headless.h"
#include "support/subcommand_run.h"

namespace kesmor::testing {
namespace {

// Each test starts the real binary in a child process and judges it by exit status, both output
// streams and the files left on the board. This fixture fills slot 1 and leaves the others free,
// which the tests rely on: `show 2` has to be refused and `add 2` has to find room. Its bulletin
// holds a form feed and an OSC sequence, so filtered output differs from the stored bytes.
void MakeBoard(const TempBoard& board) {
  board.WriteFile("KESMOR.CFG", "No\r\nNo\r\nLine test\r\n\r\n\r\n");
  board.WriteFile("KESMOR.DAT", DataFileOf({"Harbour news"}));
  board.WriteFile("BULLET1.BBS", "\x0c\r\nQuay\x1b]0;title\x07 open\r\n");
}

TEST(CommandLineTest, ListShowAndCheckRunFromTheBoardOrWithC) {
  TempBoard board;
  MakeBoard(board);
  // Taken before either round and compared after both, so a lock, journal or changed file left by
  // any of these runs fails the test.
  const auto before = board.Files();
  for (bool with_c : {false, true}) {
    // With -C the program starts in the root directory, so it can reach the board only through the
    // option.
    const std::string where = with_c ? "/" : board.board_path().string();
    auto run = [&](std::vector<std::string> arguments) {
      // -C and its directory go in front of the subcommand, the place the help text gives for
      // them. The vector is the lambda's own copy.
      if (with_c) arguments.insert(arguments.begin(), {"-C", board.board_path().string()});
      return RunSubcommand(KESMOR_BINARY, where, arguments);
    };
    const SubcommandEnd list = run({"list"});
    EXPECT_EQ(list.status, 0) << list.errors;
    // 24 is the stored size, not the shown one: 3 bytes of form feed and line end, 4 of "Quay", 10
    // of OSC with its BEL, 5 of " open" and 2 of line end. With no line end in the output, npos +
    // 1 wraps to 0 and the comparison fails on an empty string.
    EXPECT_EQ(list.out.substr(0, list.out.find('\n') + 1), "1\tused\t24\t-\tHarbour news\n");
    // One line for each of the 20 slots, free ones included.
    EXPECT_EQ(std::count(list.out.begin(), list.out.end(), '\n'), 20);

    const SubcommandEnd show = run({"show", "1"});
    EXPECT_EQ(show.status, 0) << show.errors;
    EXPECT_EQ(show.out, "\x1b[2J\x1b[H\r\nQuay open\r\n");  // the form feed clears; the OSC goes

    const SubcommandEnd free = run({"show", "2"});
    // A free slot is a refusal with its own status, and standard output stays empty, so a script
    // that redirects it captures no message as bulletin text.
    EXPECT_EQ(free.status, 65);
    EXPECT_EQ(free.out, "");

    const SubcommandEnd check = run({"check"});
    // Free slots without files are no finding, so this board gives status 0 and silence.
    EXPECT_EQ(check.status, 0) << check.out;
    EXPECT_EQ(check.out, "");
  }
  EXPECT_EQ(board.Files(), before);
}

// With -C a relative file name is read from where the script runs, not from the board.
TEST(CommandLineTest, WithCRelativeNamesAreTheCallers) {
  TempBoard board;
  MakeBoard(board);
  // The same name exists in both directories with different text, so the stored bulletin tells
  // which one was read.
  board.WriteFile("NEWS.TXT", "the board's own\r\n");
  TempBoard caller;
  caller.WriteFile("NEWS.TXT", "the caller's\r\n");
  const SubcommandEnd run =
      RunSubcommand(KESMOR_BINARY, caller.board_path(),
                    {"-C", board.board_path().string(), "add", "2", "From the caller", "NEWS.TXT"});
  EXPECT_EQ(run.status, 0) << run.errors;
  // The stored file is not a plain copy: `add` puts a form feed and a line end before the text.
  EXPECT_EQ(board.ReadFile("BULLET2.BBS"), "\x0c\r\nthe caller's\r\n");
}

TEST(CommandLineTest, HelpNamesEverySubcommand) {
  TempBoard board;
  // The directory is empty, so the general help must come without a KESMOR.CFG.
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

// SUBCOMMAND --help answers on the standard output with that subcommand's form and options, reads
// nothing of the board, and wins over whatever else the line holds.
TEST(CommandLineTest, SubcommandHelpTellsItsFormAndOptions) {
  TempBoard board;  // no KESMOR.CFG: a subcommand that ran would end with a runtime error
  const SubcommandEnd del = RunSubcommand(KESMOR_BINARY, board.board_path(), {"delete", "--help"});
  EXPECT_EQ(del.status, 0);
  EXPECT_EQ(del.errors, "");
  // Compared whole, so any change to wording, column widths or option order has to be made here
  // too.
  EXPECT_EQ(del.out,
            "Usage: kesmor [-C DIR] delete N [OPTIONS]\n"
            "\n"
            "  delete N                            removes the bulletin in slot N\n"
            "\n"
            "Options:\n"
            "  --menus                             write the menu files with the command, in its "
            "own unit\n"
            "  --wait SECONDS                      wait that long (60, 0.5) for a board another "
            "program holds\n"
            "  -C DIR                              work on the board in DIR, not the current "
            "directory (given\n"
            "                                      before the subcommand)\n"
            "  --help                              this text\n");
  struct {
    std::vector<std::string> arguments;
    std::vector<std::string> shown;
    // Text that must not appear, such as an option this subcommand does not take or the wording
    // meant for another one.
    std::string absent;
  } cases[] = {
      {{"list", "--help"},
       {"Usage: kesmor [-C DIR] list [OPTIONS]\n",
        "  --json                              one JSON object, the descriptions in UTF-8\n"},
       "--menus"},
      {{"show", "--help", "99"}, {"show N [--ansi] [--raw]", "  --ansi ", "  --raw "}, "--wait"},
      // Check's findings hold no descriptions; history's entries hold the bulletins' and names.
      {{"check", "--help"},
       {"Usage: kesmor [-C DIR] check [OPTIONS]\n",
        "  --json                              one JSON object, names in UTF-8\n", "  -C DIR "},
       "descriptions"},
      {{"history", "--help"},
       {"  --json                              one JSON object, descriptions and names in "
        "UTF-8\n"},
       "the descriptions in UTF-8"},
      {{"-C", "elsewhere", "add", "--help"},
       {"add N DESCRIPTION PLAIN [ANSI]", "  --menus ", "  --wait SECONDS "},
       "--description"},
      {{"revise", "3", "--plain", "x", "--help"},
       {"  --description TEXT ", "  --plain FILE ", "  --ansi FILE "},
       "--json"},
      {{"menus", "--help"}, {"Usage: kesmor [-C DIR] menus [OPTIONS]\n", "  --wait "}, "--menus"},
  };
  for (const auto& c : cases) {
    const SubcommandEnd help = RunSubcommand(KESMOR_BINARY, board.board_path(), c.arguments);
    EXPECT_EQ(help.status, 0) << c.arguments[0] << ": " << help.errors;
    EXPECT_EQ(help.errors, "");
    for (const std::string& text : c.shown) {
      EXPECT_NE(help.out.find(text), std::string::npos) << c.arguments[0] << ": " << text;
    }
    EXPECT_EQ(help.out.find(c.absent), std::string::npos) << c.arguments[0] << ": " << c.absent;
  }
  // After -- it is an operand like any other.
  const SubcommandEnd operand =
      RunSubcommand(KESMOR_BINARY, board.board_path(), {"delete", "--", "--help"});
  // Here "--help" is parsed as N and fails as a number, before the missing board files could
  // matter.
  EXPECT_EQ(operand.status, 64);
  EXPECT_EQ(operand.errors, "kesmor: not a slot number: --help\n");
  // Checked last, so it covers every run above: none created a file in the directory.
  EXPECT_EQ(board.Files().size(), 0u);
}

}  // namespace
}  // namespace kesmor::testing
