// Each changing subcommand, run as the real program without a terminal, against the same command
// typed into the full-screen program on a copy of the board: the two boards must hold the same
// files, byte for byte, with AnsiFiles on and off.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/headless.h"
#include "support/subcommand_run.h"

namespace kesmor::testing {
namespace {

// The plain and the ANSI text differ, so a board that had the two sources mixed up would not match
// its twin.
constexpr char kNewsText[] = "Harbour news\r\nThe quay reopens on Monday.\r\n";
constexpr char kNewsAnsi[] = "\x1b[1;33mHarbour news\x1b[0m\r\n";

// The demo board (slots 1, 2, 4, 5, 7 and 8 in use) with two source files beside it, AnsiFiles
// as asked.
void MakeBoard(const TempBoard& board, bool ansi_files) {
  for (const auto& entry : std::filesystem::directory_iterator(KESMOR_DEMO_DIR)) {
    std::filesystem::copy_file(entry.path(), board.board_path() / entry.path().filename());
  }
  // Only the text before the first CR is replaced, the rest is kept as copied: "Yes\r\nNo" with
  // AnsiFiles off becomes "No\r\nNo". The file must hold a CR, or substr throws.
  const std::string config = board.ReadFile("KESMOR.CFG");
  board.WriteFile("KESMOR.CFG", (ansi_files ? "Yes" : "No") + config.substr(config.find('\r')));
  board.WriteFile("NEWS.TXT", kNewsText);
  board.WriteFile("NEWS.CLR", kNewsAnsi);
}

// One command both ways: the keys typed at the main screen (ending with X and the answer to the
// exit's question, if it is asked) and the subcommand's arguments.
struct Twin {
  // Becomes part of the test's name, so it must be unique and made of letters and digits. The test
  // also picks the working directory by the prefix "AddOne".
  std::string name;
  std::function<void(WatchedKeyboard&, bool ansi)> keys;
  // Gets the path of the subcommand's own board, for a case that has to name it in full.
  std::function<std::vector<std::string>(bool ansi, const std::string& board)> arguments;
};

// The scripts depend on which demo slots are in use: 3 and 6 must be free for the adds, 20 for the
// insert and the move. Changing the demo board can change what a case exercises.
std::vector<Twin> Twins() {
  return {
      {"AddWithTwoFiles",
       [](WatchedKeyboard& k, bool ansi) {
         k.Type("A").Line("3").Line("Weekly news").Line("NEWS.TXT");
         // The ANSI file is answered for only with AnsiFiles on. A line too many or too few would
         // put the later keys at the wrong question.
         if (ansi) k.Line("NEWS.CLR");
         k.Type("X").Type("N");
       },
       [](bool ansi, const std::string&) {
         std::vector<std::string> a = {"add", "3", "Weekly news", "NEWS.TXT"};
         if (ansi) a.push_back("NEWS.CLR");
         return a;
       }},
      {"AddOneFileForBothFromElsewhere",
       [](WatchedKeyboard& k, bool ansi) {
         // \x82 is é in code page 437, as typed at the keys. The subcommand gets the same letter
         // in UTF-8, and both must end as the same bytes on the board.
         k.Type("A").Line("6").Line("Caf\x82 hours").Line("NEWS.TXT");
         if (ansi) k.Line("");
         k.Type("X").Type("N");
       },
       [](bool, const std::string& board) {
         // This case runs from "/", so -C names the board and the source is given by its full
         // path.
         return std::vector<std::string>{"-C", board,        "add",
                                         "6",  "Café hours", board + "/NEWS.TXT"};
       }},
      {"Insert",
       [](WatchedKeyboard& k, bool ansi) {
         k.Type("I").Line("2").Line("Inserted").Line("NEWS.TXT");
         if (ansi) k.Line("NEWS.CLR");
         k.Type("X").Type("N");
       },
       [](bool ansi, const std::string&) {
         std::vector<std::string> a = {"insert", "2", "Inserted", "NEWS.TXT"};
         if (ansi) a.push_back("NEWS.CLR");
         return a;
       }},
      {"Revise",
       [](WatchedKeyboard& k, bool ansi) {
         k.Type("R").Line("4").Line("Door games").Line("NEWS.TXT");
         if (ansi) k.Line("NEWS.CLR");
         k.Type("X").Type("N");
       },
       [](bool ansi, const std::string&) {
         // The description is a separate argument here; the next case joins it to its option with
         // "=", so both forms are exercised.
         std::vector<std::string> a = {"revise",     "4",       "--description",
                                       "Door games", "--plain", "NEWS.TXT"};
         if (ansi) a.insert(a.end(), {"--ansi", "NEWS.CLR"});
         return a;
       }},
      {"ReviseTheDescriptionAlone",
       [](WatchedKeyboard& k, bool ansi) {
         // The empty answers match the --plain and --ansi options the subcommand leaves out.
         k.Type("R").Line("7").Line("Files").Line("");
         if (ansi) k.Line("");
         k.Type("X").Type("N");
       },
       [](bool, const std::string&) {
         return std::vector<std::string>{"revise", "7", "--description=Files"};
       }},
      {"Delete",
       [](WatchedKeyboard& k, bool) { k.Type("D").Line("5").Type("Y").Type("X").Type("N"); },
       [](bool, const std::string&) {
         // The Y typed after the slot number has no counterpart here: the subcommand is expected
         // to delete without a further argument.
         return std::vector<std::string>{"delete", "5"};
       }},
      {"Swap",
       [](WatchedKeyboard& k, bool) { k.Type("S").Line("1").Line("4").Type("X").Type("N"); },
       [](bool, const std::string&) {
         return std::vector<std::string>{"swap", "1", "4"};
       }},
      {"SwapWithAFreeSlot",
       [](WatchedKeyboard& k, bool) { k.Type("S").Line("3").Line("8").Type("X").Type("N"); },
       [](bool, const std::string&) {
         return std::vector<std::string>{"swap", "3", "8"};
       }},
      {"MoveOntoATakenSlot",
       [](WatchedKeyboard& k, bool) { k.Type("M").Line("8").Line("2").Type("X").Type("N"); },
       [](bool, const std::string&) {
         return std::vector<std::string>{"move", "8", "2"};
       }},
      {"MoveIntoAFreeSlot",
       [](WatchedKeyboard& k, bool) { k.Type("M").Line("1").Line("20").Type("X").Type("N"); },
       [](bool, const std::string&) {
         return std::vector<std::string>{"move", "1", "20"};
       }},
      {"Pack", [](WatchedKeyboard& k, bool) { k.Type("P").Type("X").Type("N"); },
       [](bool, const std::string&) { return std::vector<std::string>{"pack"}; }},
      {"Menus", [](WatchedKeyboard& k, bool) { k.Type("C").Type("X"); },
       [](bool, const std::string&) { return std::vector<std::string>{"menus"}; }},
      {"PackThenTheMenus", [](WatchedKeyboard& k, bool) { k.Type("P").Type("X").Type("Y"); },
       [](bool, const std::string&) {
         // --menus stands for the Y typed after X. The other changing scripts answer N there, and
         // their subcommands go without the option.
         return std::vector<std::string>{"pack", "--menus"};
       }},
  };
}

struct TwinCase {
  Twin twin;
  bool ansi;
};

// GoogleTest finds this by argument-dependent lookup and prints, say, "SwapOn" for a failing case
// instead of raw bytes.
void PrintTo(const TwinCase& c, std::ostream* os) { *os << c.twin.name << (c.ansi ? "On" : "Off"); }

class SubcommandTwinTest : public ::testing::TestWithParam<TwinCase> {};

TEST_P(SubcommandTwinTest, LeavesTheBoardTheKeysLeave) {
  const TwinCase& c = GetParam();
  HeadlessMachine keys;
  MakeBoard(keys, c.ansi);
  // The whole script is queued before Run starts reading it.
  c.twin.keys(keys.keyboard(), c.ansi);
  const ProgramEnd end = keys.Run();
  ASSERT_EQ(end.status, 0) << end.report;
  // Keys left over mean the program ended before the script did, so its board would be no fair
  // model for the subcommand.
  ASSERT_EQ(keys.keyboard().remaining(), 0u);

  TempBoard script;
  MakeBoard(script, c.ansi);
  // Kept to show below that the command did something: two boards both left untouched would also
  // compare equal.
  const auto before = script.Files();
  const std::string board = script.board_path().string();
  // The arguments are UTF-8 (Café), read as such in a UTF-8 locale.
  const SubcommandEnd run =
      RunSubcommand(KESMOR_BINARY, c.twin.name.starts_with("AddOne") ? "/" : board,
                    c.twin.arguments(c.ansi, board), {"LC_ALL=C.UTF-8"});
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(run.errors, "");
  EXPECT_EQ(run.out, "");
  EXPECT_NE(script.Files(), before) << "the command changed nothing";
  EXPECT_EQ(script.Files(), keys.Files());
}

std::vector<TwinCase> TwinCases() {
  std::vector<TwinCase> cases;
  for (bool ansi : {true, false}) {
    // Each twin is copied into its case, so nothing refers to the temporary list once the loop
    // ends. The 13 twins give 26 cases.
    for (const Twin& twin : Twins()) cases.push_back({twin, ansi});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Commands, SubcommandTwinTest, ::testing::ValuesIn(TwinCases()),
                         [](const ::testing::TestParamInfo<TwinCase>& param_info) {
                           // Gives names such as SwapAnsiOn and SwapAnsiOff; the suffix keeps the
                           // two runs of one twin apart, as test names must be unique.
                           return param_info.param.twin.name +
                                  (param_info.param.ansi ? "AnsiOn" : "AnsiOff");
                         });

}  // namespace
}  // namespace kesmor::testing
