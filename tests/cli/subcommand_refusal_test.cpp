// The subcommands refusing what the board cannot take: one line on the standard error naming the
// problem, the documented exit status, and every file of the board as it was, KESMOR.DAT's bytes
// included.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "store/board_lock.h"
#include "support/headless.h"
#include "support/subcommand_run.h"

namespace kesmor::testing {
namespace {

// Slots 1, 2 and 4 in use with their files, AnsiFiles as asked, and a source file beside them.
// KESMOR.DAT ends its lines with CR alone, which any save would turn into CR LF.
void MakeBoard(const TempBoard& board, bool ansi_files) {
  board.WriteFile("KESMOR.CFG", std::string(ansi_files ? "Yes" : "No") +
                                    "\r\nNo\r\nRefusals\r\n0;33;44;\r\n0;30;47;\r\n");
  std::string table;
  for (int n = 1; n <= 20; ++n) {
    const bool taken = n == 1 || n == 2 || n == 4;
    table += (taken ? "Bulletin " + std::to_string(n) : std::string(30, '.')) + "\r";
    if (taken) {
      board.WriteFile("BULLET" + std::to_string(n) + ".BBS", "plain " + std::to_string(n));
      if (ansi_files) board.WriteFile("BULLET" + std::to_string(n) + ".CLR", "ansi");
    }
  }
  board.WriteFile("KESMOR.DAT", table);
  board.WriteFile("NEWS.TXT", "news\r\n");
}

struct Refusal {
  std::string name;
  std::vector<std::string> arguments;
  int status;
  std::string line;  // all of the standard error
  bool ansi_files = true;
};

void PrintTo(const Refusal& refusal, std::ostream* os) { *os << refusal.name; }

class SubcommandRefusalTest : public ::testing::TestWithParam<Refusal> {};

TEST_P(SubcommandRefusalTest, SaysWhatIsWrongAndChangesNothing) {
  const Refusal& refusal = GetParam();
  TempBoard board;
  MakeBoard(board, refusal.ansi_files);
  const auto before = board.Files();
  const SubcommandEnd run = RunSubcommand(KESMOR_BINARY, board.board_path(), refusal.arguments);
  EXPECT_EQ(run.status, refusal.status);
  EXPECT_EQ(run.errors, refusal.line);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(board.Files(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SubcommandRefusalTest,
    ::testing::Values(
        Refusal{"AddToASlotInUse",
                {"add", "2", "News", "NEWS.TXT"},
                65,
                "kesmor: slot 2 is in use: add takes a free slot\n"},
        Refusal{"DeleteAFreeSlot", {"delete", "3"}, 65, "kesmor: slot 3 is free\n"},
        Refusal{"ReviseAFreeSlot",
                {"revise", "5", "--plain", "NEWS.TXT"},
                65,
                "kesmor: slot 5 is free\n"},
        Refusal{"MoveFromAFreeSlot", {"move", "3", "1"}, 65, "kesmor: slot 3 is free\n"},
        Refusal{"SlotOverTwenty",
                {"add", "21", "News", "NEWS.TXT"},
                64,
                "kesmor: there is no slot 21: the slots are 1 to 20\n"},
        Refusal{"SlotZero",
                {"swap", "0", "2"},
                64,
                "kesmor: there is no slot 0: the slots are 1 to 20\n"},
        Refusal{"NotANumber", {"delete", "two"}, 64, "kesmor: not a slot number: two\n"},
        Refusal{"DescriptionOverThirty",
                {"add", "3", "A description of thirty-one ch.", "NEWS.TXT"},
                64,
                "kesmor: the description is 31 characters long; at most 30 fit\n"},
        Refusal{"CharacterCodePage437Lacks",
                {"add", "3", "Bell\x07", "NEWS.TXT"},
                64,
                "kesmor: the description Bell\\x07 holds a character code page 437 lacks\n"},
        Refusal{"MissingPlainFile",
                {"add", "3", "News", "GONE.TXT"},
                66,
                "kesmor: cannot read the plain file GONE.TXT\n"},
        Refusal{"MissingAnsiFile",
                {"insert", "3", "News", "NEWS.TXT", "GONE.CLR"},
                66,
                "kesmor: cannot read the ANSI file GONE.CLR\n"},
        Refusal{"MissingFileWithControlBytesInItsName",
                {"add", "3", "News", "\x1b]0;owned\x07\x9b.TXT"},
                66,
                "kesmor: cannot read the plain file \\x1b]0;owned\\x07\\x9b.TXT\n"},
        Refusal{"InsertFromAFileItMoves",
                {"insert", "1", "News", "BULLET4.BBS"},
                65,
                "kesmor: a source is one of the bulletin files the insert moves: copy it "
                "elsewhere first\n"},
        Refusal{"AnsiFileOnABoardWithoutThem",
                {"add", "3", "News", "NEWS.TXT", "NEWS.TXT"},
                65,
                "kesmor: the board keeps no ANSI files (AnsiFiles is off in KESMOR.CFG)\n",
                false},
        Refusal{"UnknownSubcommand",
                {"frobnicate"},
                64,
                "kesmor: unknown subcommand 'frobnicate' (kesmor --help for more)\n"},
        Refusal{"TooFewArguments",
                {"add", "3", "News"},
                64,
                "kesmor: usage: kesmor add N DESCRIPTION PLAIN [ANSI] (kesmor --help for "
                "more)\n"},
        Refusal{"EmptyDirectory",
                {"-C", "", "list"},
                64,
                "kesmor: -C needs a directory (kesmor --help for more)\n"},
        Refusal{"NoSuchBoardDirectory",
                {"-C", "no-such-dir", "add", "3", "News", "NEWS.TXT"},
                72,
                "kesmor: the board directory no-such-dir does not exist\n"},
        Refusal{"BoardDirectoryThatIsAFile",
                {"-C", "NEWS.TXT", "list"},
                72,
                "kesmor: the board directory NEWS.TXT is not a directory\n"},
        Refusal{"OptionOfAnother",
                {"swap", "1", "2", "--json"},
                64,
                "kesmor: swap takes no option '--json' (kesmor --help for more)\n"}),
    CaseName());

// With slot 20 in use an insert would push a bulletin off the board.
TEST(SubcommandRefusalTest, InsertIntoAFullLastSlot) {
  TempBoard board;
  MakeBoard(board, true);
  std::string table = board.ReadFile("KESMOR.DAT");
  table.replace(table.size() - 31, 30, "Bulletin 20");
  board.WriteFile("KESMOR.DAT", table);
  const auto before = board.Files();
  const SubcommandEnd run =
      RunSubcommand(KESMOR_BINARY, board.board_path(), {"insert", "1", "News", "NEWS.TXT"});
  EXPECT_EQ(run.status, 65);
  EXPECT_EQ(run.errors, "kesmor: slot 20 is in use: an insert needs it free\n");
  EXPECT_EQ(board.Files(), before);
}

// --wait reads its seconds as slot numbers are read, digits alone, with one point at most; a
// wait that is given in a form it reads is taken (the board is free, so the swap is done).
TEST(SubcommandRefusalTest, WaitTakesDigitsWithOnePointAtMost) {
  for (const char* wait : {"0x2", " 2", "1e3", "-1", "+2", "2.", ".5", "1.2.3", "86401", ""}) {
    TempBoard board;
    MakeBoard(board, true);
    const auto before = board.Files();
    const SubcommandEnd run =
        RunSubcommand(KESMOR_BINARY, board.board_path(), {"swap", "1", "2", "--wait", wait});
    EXPECT_EQ(run.status, 64) << "'" << wait << "'";
    EXPECT_EQ(run.errors, "kesmor: --wait takes seconds, 0 to 86400\n") << "'" << wait << "'";
    EXPECT_EQ(board.Files(), before);
  }
  for (const char* wait : {"0", "0.3", "86400", "007.25"}) {
    TempBoard board;
    MakeBoard(board, true);
    const SubcommandEnd run = RunSubcommand(KESMOR_BINARY, board.board_path(),
                                            {"swap", "1", "2", "--wait=" + std::string(wait)});
    EXPECT_EQ(run.status, 0) << wait << ": " << run.errors;
    EXPECT_EQ(board.ReadFile("BULLET1.BBS"), "plain 2") << wait;
  }
}

// A command that meets a read-only file fails, the unit is put back, and the script hears it.
TEST(SubcommandRefusalTest, AFailedFileCommandPutsTheBoardBack) {
  TempBoard board;
  MakeBoard(board, true);
  board.WriteFile("BULLET3.BBS", "left under a free slot");
  board.MakeReadOnly("BULLET3.BBS");
  board.WriteFile("KESMOR.DAT", DataFileOf({"Bulletin 1", "Bulletin 2", ".", "Bulletin 4"}));
  const auto before = board.Files();
  const SubcommandEnd run = RunSubcommand(KESMOR_BINARY, board.board_path(), {"swap", "1", "3"});
  EXPECT_EQ(run.status, 74);
  EXPECT_EQ(run.errors,
            "kesmor: a file command failed (a read-only file, a full disk or an I/O error): the "
            "board is as it was\n");
  // The table is saved as after every command of the keys, with what it held before.
  EXPECT_EQ(board.Files(), before);
}

// A save that cannot be made ends with the runtime error report, on the standard error, and the
// DOS error as status; the unit's files are back.
TEST(SubcommandRefusalTest, ARuntimeErrorReportsAsTheProgramDoes) {
  TempBoard board;
  MakeBoard(board, true);
  board.WriteFile("KESMOR.DAT", DataFileOf({"Bulletin 1", "Bulletin 2"}));
  board.MakeReadOnly("KESMOR.DAT");
  const auto before = board.Files();
  const SubcommandEnd run = RunSubcommand(KESMOR_BINARY, board.board_path(), {"swap", "1", "2"});
  EXPECT_EQ(run.status, 5);
  EXPECT_EQ(run.errors, "Runtime error 005 at 0130:0200.\n");
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(board.Files(), before);
}

}  // namespace
}  // namespace kesmor::testing
