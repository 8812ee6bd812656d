/*
 * Drives ReviseEntry with typed answers and checks what each part of the board holds afterwards.
 * Every run gets a fresh EntryBoard: input files are written and all answers queued first, then
 * the operation runs once and the screen, slot table, KESMOR.DAT, bulletin files and recorded step
 * outcomes are inspected. Answers go in the order number, description, plain file name and, with
 * AnsiFiles on, ANSI file name. The tests cover accepted revisions, refusals before any file work,
 * and a failure halfway through it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "operations/operations.h"
#include "support/entry_board.h"

namespace kesmor {
namespace {

using testing::EntryBoard;

// Fills slots 1 to 13 and leaves 14 onwards free, so 13 is the last slot that can be revised and
// 14 the first that is refused.
const std::vector<std::string> kThirteenTaken = {"1", "2", "3",  "4",  "5",  "6",       "7",
                                                 "8", "9", "10", "11", "12", "Thirteen"};

// Takes at most 30 characters; a longer text would wrap the unsigned subtraction round to a huge
// count.
std::string Padded(const std::string& text) { return text + std::string(30 - text.size(), ' '); }

struct Case {
  std::string label;
  bool ansi_files;
  std::string description, plain, ansi;  // as typed; empty skips
  std::string shown;                     // slot 13 afterwards
  // Whole contents expected in BULLET13.BBS and BULLET13.CLR, including any header put before the
  // new text.
  std::string bbs, clr;
};

// Slot 13 of a board whose every taken slot has its files; NEW.TXT and NEW.ANS wait to be used.
TEST(ReviseEntryTest, EachAnswerReplacesItsPartAlone) {
  // Clears the screen, homes the cursor and sets white on black; a new plain file gets a form feed
  // line instead.
  const std::string kAnsiHeader = "\x1b[2J\x1b[1;1f\x1b[0;37;40m\r\n";
  const std::vector<Case> cases = {
      {"all skipped", true, "", "", "", "Thirteen", "plain 13\r\n", "ansi 13\r\n"},
      {"description", true, "Lucky", "", "", "Lucky", "plain 13\r\n", "ansi 13\r\n"},
      {"spaces are a description", true, "   ", "", "", "", "plain 13\r\n", "ansi 13\r\n"},
      {"plain file", true, "", "NEW.TXT", "", "Thirteen", "\x0c\r\nnew plain\r\n", "ansi 13\r\n"},
      {"ansi file", true, "", "", "NEW.ANS", "Thirteen", "plain 13\r\n",
       kAnsiHeader + "new ansi\r\n"},
      // The same file for both still gets each header on its own.
      {"both files", true, "Both", "NEW.TXT", "NEW.TXT", "Both", "\x0c\r\nnew plain\r\n",
       kAnsiHeader + "new plain\r\n"},
      {"ansi files off", false, "", "NEW.TXT", "", "Thirteen", "\x0c\r\nnew plain\r\n",
       "ansi 13\r\n"},
  };
  for (const Case& c : cases) {
    EntryBoard board(c.ansi_files, kThirteenTaken);
    board.WriteFile("NEW.TXT", "new plain\r\n");
    board.WriteFile("NEW.ANS", "new ansi\r\n");
    // Written with AnsiFiles off as well, where it must come through unchanged.
    board.WriteFile("BULLET13.CLR", "ansi 13\r\n");
    // The marks prove the redraw: columns 45 to 48 must keep theirs, while the 30 characters from
    // column 49 replace the rest, even when the description is all spaces.
    for (int column = 45; column <= 80; ++column) board.screen().SetCell(6, column, '#', 7);
    board.keyboard().Line("13").Line(c.description).Line(c.plain);
    if (c.ansi_files) board.keyboard().Line(c.ansi);
    ReviseEntry(board.program());
    EXPECT_EQ(board.keyboard().remaining(), 0u) << c.label;
    // Redrawn in every case, at column 49 of row 6.
    EXPECT_EQ(board.TextAt(45, 6, 34), "####" + Padded(c.shown)) << c.label;
    // A record is 30 characters plus CR LF, so slot 13 starts at byte 12 * 32 = 384.
    EXPECT_EQ(board.ReadFile("KESMOR.DAT").substr(12 * 32, 32), Padded(c.shown) + "\r\n")
        << c.label;
    EXPECT_EQ(board.ReadFile("BULLET13.BBS"), c.bbs) << c.label;
    EXPECT_EQ(board.ReadFile("BULLET13.CLR"), c.clr) << c.label;
    EXPECT_FALSE(board.FileExists("TFILE"));
    EXPECT_FALSE(board.FileExists("HEADER"));
    EXPECT_TRUE(board.log().events().empty()) << c.label;
  }
}

TEST(ReviseEntryTest, PromptsAndFields) {
  EntryBoard board(/*ansi_files=*/true, kThirteenTaken);
  board.keyboard().Line("2").Line("").Line("").Line("");
  ReviseEntry(board.program());
  // The field starts two columns past the prompt's length, 26 + 2 = 28 here, except after the
  // 50-character NON ANSI prompt, where it starts at 53.
  EXPECT_EQ(board.FieldColumn("Enter the bulletin number:"), 28);
  EXPECT_EQ(board.FieldColumn("Enter the bulletin option (ENTER to skip):"), 44);
  EXPECT_EQ(board.FieldColumn("Enter NON ANSI bulletin file name (ENTER to skip):"), 53);
  EXPECT_EQ(board.FieldColumn("Enter ANSI bulletin file name (ENTER to SKIP):"), 48);
  EXPECT_FALSE(board.screen().cursor_visible());

  EntryBoard plain_only(/*ansi_files=*/false, kThirteenTaken);
  plain_only.keyboard().Line("2").Line("").Line("");
  ReviseEntry(plain_only.program());
  // -1 means the prompt was not shown; this prefix does not match the NON ANSI prompt.
  EXPECT_EQ(plain_only.FieldColumn("Enter ANSI"), -1);
}

TEST(ReviseEntryTest, RefusedNumbersAndFreeSlotsAskNothing) {
  for (const std::string number : {"0", "21", "", "14"}) {
    EntryBoard board(/*ansi_files=*/true, kThirteenTaken);
    const auto files = board.Files();
    board.keyboard().Line(number);
    ReviseEntry(board.program());
    // One read for each character and one for Enter, so "21" takes three and an empty answer one;
    // a further question would add more.
    EXPECT_EQ(board.keyboard().reads().size(), number.size() + 1) << number;
    EXPECT_TRUE(board.outcomes().empty());
    EXPECT_EQ(board.Files(), files);
    // Set even though the answer was refused and nothing changed.
    EXPECT_TRUE(board.program().session.data_changed);
  }
}

// A given name that opens no file refuses the revision: the tone, and neither the description
// nor any file changes.
TEST(ReviseEntryTest, MissingFileRefusesTheWholeRevision) {
  struct Names {
    std::string plain, ansi;
  };
  // Each name is wrong once with the other skipped and once with the other good, so a good file
  // must not be installed alone.
  for (const Names& names : {Names{"NOPE.TXT", ""}, Names{"", "NOPE.ANS"},
                             Names{"NEW.TXT", "NOPE.ANS"}, Names{"NOPE.TXT", "NEW.TXT"}}) {
    EntryBoard board(/*ansi_files=*/true, kThirteenTaken);
    board.WriteFile("NEW.TXT", "new plain\r\n");
    const auto files = board.Files();
    const std::string row = board.TextAt(45, 6, 34);
    board.keyboard().Line("13").Line("Changed").Line(names.plain).Line(names.ansi);
    ReviseEntry(board.program());
    // No step ran at all: the refusal comes before the file work, not by undoing it.
    EXPECT_TRUE(board.outcomes().empty()) << names.plain << " " << names.ansi;
    EXPECT_TRUE(board.ToneSoundedOnce());
    EXPECT_EQ(board.program().session.table.slot(13), Padded("Thirteen"));
    EXPECT_EQ(board.TextAt(45, 6, 34), row);
    EXPECT_EQ(board.Files(), files);
  }
}

// A read-only ANSI file fails its copy after the plain file was installed: both are put back.
TEST(ReviseEntryTest, ReadOnlyAnsiFilePutsThePlainFileBackToo) {
  EntryBoard board(/*ansi_files=*/true, kThirteenTaken);
  board.WriteFile("NEW.TXT", "new plain\r\n");
  board.MakeReadOnly("BULLET13.CLR");
  // Taken after the setup, so NEW.TXT must also survive the rollback.
  const auto files = board.Files();
  board.keyboard().Line("13").Line("Changed").Line("NEW.TXT").Line("NEW.TXT");
  ReviseEntry(board.program());
  // Unlike a missing name, this failure comes from a step that ran.
  EXPECT_EQ(board.outcomes().back(), WorkOutcome::kFailed);
  EXPECT_EQ(board.program().session.table.slot(13), Padded("Thirteen"));
  EXPECT_EQ(board.ReadFile("KESMOR.DAT").substr(12 * 32, 32), Padded("Thirteen") + "\r\n");
  EXPECT_EQ(board.Files(), files);
  EXPECT_TRUE(board.ToneSoundedOnce());
}

}  // namespace
}  // namespace kesmor
