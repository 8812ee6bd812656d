/*
 * Runs the delete operation on a scripted board and checks what it leaves in the files, the slot
 * table, KESMOR.DAT and on the screen. The tests queue their keys before calling DeleteBulletin,
 * which reads them as it runs, and inspect the board afterwards. A number from 1 to 20 leads to a
 * Y/N question, and only a yes leads to file removals, whose results outcomes() lists in order.
 * When a removal fails, the files already removed come back and the slot keeps its text.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "operations/operations.h"
#include "support/entry_board.h"

namespace kesmor {
namespace {

using testing::EntryBoard;

const std::vector<std::string> kTwelveTaken = {"1", "2", "3", "4",  "5",  "6",
                                               "7", "8", "9", "10", "11", "Twelve"};
// The text of a free slot: 30 characters, the full width of a description, which with \r\n makes a
// 32-byte record in KESMOR.DAT.
const std::string kDots = "..............................";

TEST(DeleteBulletinTest, DeletesBothFilesAndFreesTheSlot) {
  EntryBoard board(/*ansi_files=*/true, kTwelveTaken);
  board.keyboard().Line("12").Type("Y");
  DeleteBulletin(board.program());
  EXPECT_FALSE(board.FileExists("BULLET12.BBS"));
  EXPECT_FALSE(board.FileExists("BULLET12.CLR"));
  EXPECT_TRUE(board.FileExists("BULLET11.BBS"));
  EXPECT_EQ(board.TextAt(45, 5, 34), "12) " + kDots);
  // Records start with slot 1, so slot n begins at (n - 1) * 32: slot 12 at byte 352.
  EXPECT_EQ(board.ReadFile("KESMOR.DAT").substr(11 * 32, 32), kDots + "\r\n");
  // Nothing was kept aside once the operation ended.
  EXPECT_EQ(board.Files().size(), 2u + 2 * 11);
}

TEST(DeleteBulletinTest, QuestionAndCursor) {
  EntryBoard board(/*ansi_files=*/true, kTwelveTaken);
  board.keyboard().Line("12").Type("y");
  DeleteBulletin(board.program());
  EXPECT_EQ(board.FieldColumn("Enter the bulletin number:"), 28);
  const auto& probes = board.keyboard().reads();
  EXPECT_TRUE(probes.front().cursor_visible);
  // The cursor is hidden as soon as the number is read, the question included.
  EXPECT_TRUE(probes.back().status_line.starts_with("Are you sure? Y/N"));
  EXPECT_FALSE(probes.back().cursor_visible);
  EXPECT_FALSE(board.screen().cursor_visible());
}

TEST(DeleteBulletinTest, WithAnsiFilesOffOnlyThePlainFile) {
  EntryBoard board(/*ansi_files=*/false, kTwelveTaken);
  // Written by hand with its own content, so that both a removal and a rewrite would show.
  board.WriteFile("BULLET12.CLR", "stays");
  board.keyboard().Line("12").Type("Y");
  DeleteBulletin(board.program());
  EXPECT_EQ(board.ReadFile("BULLET12.CLR"), "stays");
}

TEST(DeleteBulletinTest, AnswersAtTheQuestion) {
  struct Case {
    std::string keys;
    bool deleted;
  };
  // Keys other than Y and N, in either case, are passed over until one of them answers. The
  // explicit length 2 keeps the leading \0, which would otherwise end the string at once.
  const std::vector<Case> cases = {
      {"n", false},
      {"N", false},
      {"aq\r\x1bN", false},
      {"1xy", true},
      // Shift+F6 gives 0 and then the code of Y: read as two codes, the second answers.
      {std::string("\0Y", 2), true},
      {std::string("\0n", 2), false}};
  for (const Case& c : cases) {
    EntryBoard board(/*ansi_files=*/true, kTwelveTaken);
    board.keyboard().Line("3").Type(c.keys);
    DeleteBulletin(board.program());
    EXPECT_EQ(board.keyboard().remaining(), 0u);
    EXPECT_EQ(board.FileExists("BULLET3.BBS"), !c.deleted) << c.keys;
    // With ANSI files on, a yes makes one outcome for each of the two files; a no attempts
    // nothing.
    EXPECT_EQ(board.outcomes().size(), c.deleted ? 2u : 0u) << c.keys;
    EXPECT_EQ(board.program().session.table.slot(3),
              c.deleted ? kDots : "3" + std::string(29, ' '));
    EXPECT_EQ(board.ReadFile("KESMOR.DAT").substr(2 * 32, 32),
              (c.deleted ? kDots : "3" + std::string(29, ' ')) + "\r\n");
    // Set after a no as well, so it does not tell whether a bulletin was deleted.
    EXPECT_TRUE(board.program().session.data_changed);
  }
}

TEST(DeleteBulletinTest, NumbersOutsideTheBoardAskNothing) {
  for (const std::string number : {"0", "21", ""}) {
    EntryBoard board(/*ansi_files=*/true, kTwelveTaken);
    const auto files = board.Files();
    board.keyboard().Line(number);
    DeleteBulletin(board.program());
    EXPECT_TRUE(board.outcomes().empty());
    EXPECT_EQ(board.keyboard().reads().size(), number.size() + 1) << number;
    EXPECT_TRUE(board.program().session.data_changed);
    EXPECT_EQ(board.Files().size(), files.size());
  }
}

// A free slot is not checked: its removals find nothing, which is no failure.
TEST(DeleteBulletinTest, FreeSlotRemovesNothingQuietly) {
  EntryBoard board(/*ansi_files=*/true, kTwelveTaken);
  board.keyboard().Line("15").Type("Y");
  DeleteBulletin(board.program());
  EXPECT_EQ(board.outcomes(),
            (std::vector<WorkOutcome>{WorkOutcome::kNoSource, WorkOutcome::kNoSource}));
  // Column 49 skips the four characters of "15) ", so just the description is compared.
  EXPECT_EQ(board.TextAt(49, 8, 30), kDots);
  EXPECT_TRUE(board.log().events().empty());
}

// A read-only ANSI file fails its delete: the plain file comes back and the slot keeps its
// bulletin.
TEST(DeleteBulletinTest, ReadOnlyFilePutsTheDeleteBack) {
  EntryBoard board(/*ansi_files=*/true, kTwelveTaken);
  board.MakeReadOnly("BULLET12.CLR");
  // Taken once the file is read-only, so the comparison below covers the restored BULLET12.BBS and
  // KESMOR.DAT too.
  const auto files = board.Files();
  board.keyboard().Line("12").Type("Y");
  DeleteBulletin(board.program());
  // The plain file goes first and succeeds, so there is a finished removal to undo when the ANSI
  // one fails.
  EXPECT_EQ(board.outcomes(), (std::vector<WorkOutcome>{WorkOutcome::kDone, WorkOutcome::kFailed}));
  EXPECT_EQ(board.Files(), files);
  EXPECT_EQ(board.TextAt(49, 5, 30), "Twelve" + std::string(24, ' '));
  EXPECT_EQ(board.ReadFile("KESMOR.DAT").substr(11 * 32, 32),
            "Twelve" + std::string(24, ' ') + "\r\n");
  EXPECT_TRUE(board.ToneSoundedOnce());
}

}  // namespace
}  // namespace kesmor
