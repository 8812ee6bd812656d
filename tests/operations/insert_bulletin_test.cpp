#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "operations/operations.h"
#include "support/entry_board.h"

namespace kesmor {
namespace {

using testing::EntryBoard;

const std::vector<std::string> kSixTaken = {"One", "Two", "Three", "Four", "Five", "Six"};
const std::string kDots = "..............................";

std::string Padded(const std::string& text) { return text + std::string(30 - text.size(), ' '); }

TEST(InsertBulletinTest, MovesTheLaterBulletinsUpAndInstallsTheNewOne) {
  EntryBoard board(/*ansi_files=*/true, kSixTaken);
  board.WriteFile("NEW.TXT", "new\r\n");
  for (int column = 1; column <= 80; ++column) board.screen().SetCell(13, column, '#', 7);
  board.keyboard().Line("3").Line("Inserted").Line("NEW.TXT").Line("");
  InsertBulletin(board.program());

  const std::vector<std::string> order = {"One", "Two", "Inserted", "Three", "Four", "Five", "Six"};
  for (int n = 1; n <= 7; ++n)
    EXPECT_EQ(board.program().session.table.slot(n), Padded(order[n - 1]));
  for (int n = 8; n <= 20; ++n) EXPECT_TRUE(board.program().session.table.IsFree(n));
  EXPECT_EQ(board.ReadFile("BULLET7.BBS"), "plain 6\r\n");
  EXPECT_EQ(board.ReadFile("BULLET4.CLR"), "ansi 3\r\n");
  EXPECT_EQ(board.ReadFile("BULLET2.BBS"), "plain 2\r\n");
  EXPECT_EQ(board.ReadFile("BULLET3.BBS"), "\x0c\r\nnew\r\n");
  EXPECT_EQ(board.ReadFile("BULLET3.CLR"), "\x1b[2J\x1b[1;1f\x1b[0;37;40m\r\nnew\r\n");
  EXPECT_EQ(board.Files().size(), 3u + 2 * 7);
  // The whole list is drawn again, slot 20's line included.
  EXPECT_EQ(board.TextAt(4, 6, 34), " 3) " + Padded("Inserted"));
  EXPECT_EQ(board.TextAt(4, 10, 34), " 7) " + Padded("Six"));
  EXPECT_EQ(board.TextAt(45, 13, 34), "20) " + kDots);
  EXPECT_EQ(board.ReadFile("KESMOR.DAT").substr(2 * 32, 64),
            Padded("Inserted") + "\r\n" + Padded("Three") + "\r\n");
  EXPECT_FALSE(board.screen().cursor_visible());
}

TEST(InsertBulletinTest, PromptsAndFields) {
  EntryBoard board(/*ansi_files=*/true, kSixTaken);
  board.WriteFile("NEW.TXT", "new\r\n");
  board.keyboard().Line("20").Line("Last").Line("NEW.TXT").Line("NEW.ANS");
  board.WriteFile("NEW.ANS", "ansi\r\n");
  InsertBulletin(board.program());
  EXPECT_EQ(board.FieldColumn("Enter the bulletin number:"), 28);
  EXPECT_EQ(board.FieldColumn("Enter the bulletin option:"), 28);
  EXPECT_EQ(board.FieldColumn("Enter NON ANSI bulletin file name:"), 37);
  EXPECT_EQ(board.FieldColumn("Enter ANSI bulletin file name, ENTER to use same file:"), 55);
  // Nothing to move at 20; a different ANSI file gets no header.
  EXPECT_EQ(board.ReadFile("BULLET20.CLR"), "ansi\r\n");
  EXPECT_EQ(board.TextAt(45, 13, 34), "20) " + Padded("Last"));
}

// A free slot at the insertion point moves its dots, and no files, up with the rest.
TEST(InsertBulletinTest, FreeSlotAtTheInsertionPointMovesUpToo) {
  EntryBoard board(/*ansi_files=*/false, {"One", "Two", "Three", "Four", "Five"});
  board.program().session.table.SetSlot(3, kDots);
  board.RemoveFile("BULLET3.BBS");
  board.WriteFile("NEW.TXT", "new");
  board.keyboard().Line("3").Line("New").Line("NEW.TXT");
  InsertBulletin(board.program());
  EXPECT_EQ(board.program().session.table.slot(3), Padded("New"));
  EXPECT_EQ(board.program().session.table.slot(4), kDots);
  EXPECT_EQ(board.program().session.table.slot(6), Padded("Five"));
  EXPECT_EQ(board.ReadFile("BULLET6.BBS"), "plain 5\r\n");
  EXPECT_EQ(board.ReadFile("BULLET5.BBS"), "plain 4\r\n");
  EXPECT_FALSE(board.FileExists("BULLET4.BBS"));
}

TEST(InsertBulletinTest, RefusedNumbersAndAFullLastSlotChangeNothingButTheSave) {
  std::vector<std::string> twenty(20, "Taken");
  struct Case {
    std::vector<std::string> descriptions;
    std::string number;
  };
  const std::vector<Case> cases = {
      {kSixTaken, "0"}, {kSixTaken, "21"}, {kSixTaken, ""}, {twenty, "3"}, {twenty, "20"}};
  for (const Case& c : cases) {
    EntryBoard board(/*ansi_files=*/true, c.descriptions);
    const auto files = board.Files();
    const auto table = board.program().session.table;
    board.keyboard().Line(c.number);
    InsertBulletin(board.program());
    EXPECT_TRUE(board.outcomes().empty()) << c.number;
    EXPECT_EQ(board.keyboard().reads().size(), c.number.size() + 1) << c.number;
    EXPECT_EQ(board.program().session.table, table);
    EXPECT_TRUE(board.program().session.data_changed);
    EXPECT_EQ(board.Files().size(), files.size());
    EXPECT_EQ(board.ReadFile("KESMOR.DAT"), testing::DataFileOf(c.descriptions));
  }
}

// Files left under a free slot (Add with an empty description leaves such a slot) move up with
// its dots instead of being overwritten by the bulletin below.
TEST(InsertBulletinTest, FilesUnderAFreeSlotMoveWithIt) {
  EntryBoard board(/*ansi_files=*/true, {"One", "Two", "Three", kDots, "Five"});
  board.WriteFile("NEW.TXT", "new\r\n");
  board.keyboard().Line("1").Line("New").Line("NEW.TXT").Line("");
  InsertBulletin(board.program());
  EXPECT_TRUE(board.program().session.table.IsFree(5));
  EXPECT_EQ(board.program().session.table.slot(6), Padded("Five"));
  EXPECT_EQ(board.ReadFile("BULLET5.BBS"), "plain 4\r\n");
  EXPECT_EQ(board.ReadFile("BULLET5.CLR"), "ansi 4\r\n");
  EXPECT_EQ(board.ReadFile("BULLET6.BBS"), "plain 5\r\n");
  EXPECT_EQ(board.ReadFile("BULLET4.BBS"), "plain 3\r\n");
  EXPECT_EQ(board.Files().size(), 3u + 2 * 6);
}

// Only the dots decide that slot 20 is free. Files left under it have no slot to move to: they
// go with the insert (with AnsiFiles off a .CLR file is not among them), and come back when the
// insert is put back.
TEST(InsertBulletinTest, FilesUnderAFreeLastSlotGoWithTheInsert) {
  using Files = std::vector<std::pair<std::string, std::string>>;
  struct Case {
    bool ansi_files;
    std::string number;
    Files after;  // the bulletin files
  };
  const std::string plain_header = "\x0c\r\n";
  const std::string ansi_header = "\x1b[2J\x1b[1;1f\x1b[0;37;40m\r\n";
  const std::vector<Case> cases = {
      {true,
       "1",
       {{"BULLET1.BBS", plain_header + "new\r\n"},
        {"BULLET1.CLR", ansi_header + "new\r\n"},
        {"BULLET2.BBS", "plain 1\r\n"},
        {"BULLET2.CLR", "ansi 1\r\n"}}},
      {false,
       "1",
       {{"BULLET1.BBS", plain_header + "new\r\n"},
        {"BULLET2.BBS", "plain 1\r\n"},
        {"BULLET20.CLR", "left ansi\r\n"}}},
      {true,
       "20",
       {{"BULLET1.BBS", "plain 1\r\n"},
        {"BULLET1.CLR", "ansi 1\r\n"},
        {"BULLET20.BBS", plain_header + "new\r\n"},
        {"BULLET20.CLR", ansi_header + "new\r\n"}}},
  };
  for (const Case& c : cases) {
    const std::string label = c.number + (c.ansi_files ? " ansi" : " plain");
    EntryBoard board(c.ansi_files, {"One"});
    board.WriteFile("NEW.TXT", "new\r\n");
    board.WriteFile("BULLET20.BBS", "left plain\r\n");
    board.WriteFile("BULLET20.CLR", "left ansi\r\n");
    board.keyboard().Line(c.number).Line("New").Line("NEW.TXT");
    if (c.ansi_files) board.keyboard().Line("");
    InsertBulletin(board.program());
    EXPECT_EQ(board.keyboard().remaining(), 0u) << label;
    EXPECT_EQ(board.program().session.table.slot(std::stoi(c.number)), Padded("New")) << label;
    Files files = board.Files();
    std::erase_if(files, [](const auto& file) { return !file.first.starts_with("BULLET"); });
    EXPECT_EQ(files, c.after) << label;
    EXPECT_TRUE(board.log().events().empty()) << label;  // no refusal tone
  }

  EntryBoard board(/*ansi_files=*/true, {"One"});
  board.WriteFile("NEW.TXT", "new\r\n");
  board.WriteFile("BULLET20.BBS", "left plain\r\n");
  board.MakeReadOnly("BULLET1.BBS");  // its delete fails halfway through the move
  const auto before = board.Files();
  board.keyboard().Line("1").Line("New").Line("NEW.TXT").Line("");
  InsertBulletin(board.program());
  EXPECT_EQ(board.Files(), before);
  EXPECT_TRUE(board.ToneSoundedOnce());
}

// Every answer is read and every file checked before anything moves: a missing name refuses the
// insert with the tone and leaves the board as it was.
TEST(InsertBulletinTest, MissingFileRefusesBeforeAnythingMoves) {
  for (const std::string ansi : {"", "NOPE.ANS"}) {
    EntryBoard board(/*ansi_files=*/true, kSixTaken);
    board.WriteFile("NEW.TXT", "new");
    const std::string plain = ansi.empty() ? "NOPE.TXT" : "NEW.TXT";
    const auto files = board.Files();
    const auto table = board.program().session.table;
    board.keyboard().Line("2").Line("New").Line(plain).Line(ansi);
    InsertBulletin(board.program());
    EXPECT_TRUE(board.outcomes().empty()) << plain << " " << ansi;
    EXPECT_EQ(board.Files(), files);
    EXPECT_EQ(board.program().session.table, table);
    EXPECT_TRUE(board.ToneSoundedOnce());
    EXPECT_EQ(board.ReadFile("KESMOR.DAT").substr(32, 32), Padded("Two") + "\r\n");
  }
}

// A failed command halfway through the move puts every file moved so far back.
TEST(InsertBulletinTest, ReadOnlyBulletinPutsTheWholeMoveBack) {
  EntryBoard board(/*ansi_files=*/true, kSixTaken);
  board.WriteFile("NEW.TXT", "new");
  board.MakeReadOnly("BULLET5.BBS");
  const auto files = board.Files();
  const auto table = board.program().session.table;
  board.keyboard().Line("3").Line("New").Line("NEW.TXT").Line("");
  InsertBulletin(board.program());
  EXPECT_EQ(board.outcomes().back(), WorkOutcome::kFailed);
  EXPECT_EQ(board.Files(), files);
  EXPECT_EQ(board.program().session.table, table);
  EXPECT_EQ(board.TextAt(4, 6, 34), " 3) " + Padded("Three"));
  EXPECT_TRUE(board.ToneSoundedOnce());
}

// A board file that the move shifts, named as the source, is refused before anything moves: the
// move would put another bulletin (here the files left under free slot 2) in its place.
TEST(InsertBulletinTest, SourceShiftedByTheMoveIsRefused) {
  EntryBoard board(/*ansi_files=*/false, {"One", "", "Three"});
  board.program().session.table.SetSlot(2, kDots);
  const auto files = board.FilesButTable();
  const auto table = board.program().session.table;
  board.keyboard().Line("1").Line("New").Line("BULLET3.BBS");
  InsertBulletin(board.program());
  EXPECT_EQ(board.FilesButTable(), files);
  EXPECT_EQ(board.program().session.table, table);
  EXPECT_TRUE(board.ToneSoundedOnce());
}

}  // namespace
}  // namespace kesmor
