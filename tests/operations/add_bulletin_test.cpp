#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "operations/operations.h"
#include "shell/startup.h"
#include "support/entry_board.h"
#include "support/faulty_file_system.h"

namespace kesmor {
namespace {

using testing::EntryBoard;
using Files = std::vector<std::pair<std::string, std::string>>;

const std::vector<std::string> kFourTaken = {"Rules", "News", "", "Files"};
const std::string kWeeklyNews = "Weekly news                   ";  // padded to 30

// Slot 5 of KESMOR.DAT: 32 bytes from offset 128.
std::string DataLine(const EntryBoard& board, int n) {
  return board.ReadFile("KESMOR.DAT").substr((n - 1) * 32, 32);
}

TEST(AddBulletinTest, SameFileForBothKindsGetsBothHeaders) {
  EntryBoard board(/*ansi_files=*/true, kFourTaken);
  board.WriteFile("NEWS.TXT", "This week\r\n");
  board.keyboard().Line("5").Line("Weekly news").Line("NEWS.TXT").Line("");
  AddBulletin(board.program());

  EXPECT_EQ(board.ReadFile("BULLET5.BBS"), "\x0c\r\nThis week\r\n");
  EXPECT_EQ(board.ReadFile("BULLET5.CLR"), "\x1b[2J\x1b[1;1f\x1b[0;37;40m\r\nThis week\r\n");
  EXPECT_EQ(board.TextAt(4, 8, 34), " 5) " + kWeeklyNews);
  EXPECT_EQ(DataLine(board, 5), kWeeklyNews + "\r\n");
  EXPECT_EQ(board.ReadFile("KESMOR.DAT").size(), 640u);
  EXPECT_TRUE(board.program().session.data_changed);
  EXPECT_FALSE(board.screen().cursor_visible());
  // Nothing but the bulletins is left: no work file and nothing kept aside.
  std::vector<std::string> names;
  for (const auto& [name, bytes] : board.Files()) names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{
                       "BULLET1.BBS", "BULLET1.CLR", "BULLET2.BBS", "BULLET2.CLR", "BULLET3.BBS",
                       "BULLET3.CLR", "BULLET4.BBS", "BULLET4.CLR", "BULLET5.BBS", "BULLET5.CLR",
                       "KESMOR.CFG", "KESMOR.DAT", "NEWS.TXT"}));
}

// The one source named for both files is read once: replaced between the two copies, it still
// gives both bulletins the same text.
TEST(AddBulletinTest, ASourceForBothFilesReplacedBetweenTheCopiesGivesBothTheSameText) {
  // The board's files keep the file system they were opened with: it outlives them.
  testing::FaultyFileSystem twin;
  EntryBoard board(/*ansi_files=*/true, kFourTaken);
  board.WriteFile("NEWS.TXT", "This week\r\n");
  twin.BeforeCall("rename .BULLET5.BBS.kesmor-new-1 BULLET5.BBS", [&] {
    board.WriteFile("OTHER.TXT", "Something else\r\n");
    std::filesystem::rename(board.board_path() / "OTHER.TXT", board.board_path() / "NEWS.TXT");
  });
  board.program().session.board.set_files(twin);
  board.keyboard().Line("5").Line("Weekly news").Line("NEWS.TXT").Line("");
  AddBulletin(board.program());
  board.program().session.board.set_files(PosixFiles());

  EXPECT_EQ(board.ReadFile("BULLET5.BBS"), "\x0c\r\nThis week\r\n");
  EXPECT_EQ(board.ReadFile("BULLET5.CLR"), "\x1b[2J\x1b[1;1f\x1b[0;37;40m\r\nThis week\r\n");
  EXPECT_EQ(board.ReadFile("NEWS.TXT"), "Something else\r\n");
}

TEST(AddBulletinTest, PromptsAndFieldsOnTheStatusLineWithTheCursorShown) {
  EntryBoard board(/*ansi_files=*/true, kFourTaken);
  board.WriteFile("NEWS.TXT", "x");
  board.keyboard().Line("5").Line("Weekly news").Line("NEWS.TXT").Line("");
  AddBulletin(board.program());
  EXPECT_EQ(board.FieldColumn("Enter the bulletin number:"), 28);
  EXPECT_EQ(board.FieldColumn("Enter the bulletin option:"), 28);
  EXPECT_EQ(board.FieldColumn("Enter NON ANSI bulletin file name:"), 36);
  EXPECT_EQ(board.FieldColumn("Enter ANSI bulletin file name, ENTER to use same file:"), 55);
  for (const auto& probe : board.keyboard().reads()) {
    EXPECT_TRUE(probe.cursor_visible);
    EXPECT_EQ(probe.cursor_row, 18);
  }
  EXPECT_EQ(board.screen().RowText(18), std::string(80, ' '));
}

TEST(AddBulletinTest, DifferentAnsiFileIsCopiedAsItIs) {
  EntryBoard board(/*ansi_files=*/true, kFourTaken);
  board.WriteFile("NEWS.TXT", "plain\r\n");
  board.WriteFile("NEWS.ANS", "\x1b[1mcolour\r\n");
  board.keyboard().Line("5").Line("Weekly news").Line("NEWS.TXT").Line("NEWS.ANS");
  AddBulletin(board.program());
  EXPECT_EQ(board.ReadFile("BULLET5.BBS"), "\x0c\r\nplain\r\n");
  EXPECT_EQ(board.ReadFile("BULLET5.CLR"), "\x1b[1mcolour\r\n");
}

TEST(AddBulletinTest, WithAnsiFilesOffOnlyThePlainFile) {
  EntryBoard board(/*ansi_files=*/false, kFourTaken);
  board.WriteFile("NEWS.TXT", "plain\r\n");
  board.keyboard().Line("5").Line("Weekly news").Line("NEWS.TXT");
  AddBulletin(board.program());
  EXPECT_FALSE(board.FileExists("BULLET5.CLR"));
  EXPECT_EQ(board.FieldColumn("Enter ANSI"), -1);
}

TEST(AddBulletinTest, DescriptionsAndWhereTheSlotIsRedrawn) {
  struct Case {
    int slot;
    std::string typed;
    int column, row;
    std::string shown;
  };
  const std::vector<Case> cases = {
      {15, "Weekly news", 49, 8, kWeeklyNews},
      {11, "Weekly news", 49, 4, kWeeklyNews},
      {10, "Weekly news", 8, 13, kWeeklyNews},
      {6, "A description well over thirty characters", 8, 9, "A description well over thirty"},
      // An empty description, like one of dots, leaves a slot that looks free.
      {7, "", 8, 10, ".............................."},
      {8, "..............................", 8, 11, ".............................."},
  };
  for (const Case& c : cases) {
    EntryBoard board(/*ansi_files=*/false, kFourTaken);
    board.WriteFile("NEWS.TXT", "x");
    for (int column = 1; column <= 80; ++column) board.screen().SetCell(c.row, column, '#', 7);
    board.keyboard().Line(std::to_string(c.slot)).Line(c.typed).Line("NEWS.TXT");
    AddBulletin(board.program());
    EXPECT_EQ(board.TextAt(c.column, c.row, 30), c.shown) << c.slot;
    EXPECT_EQ(board.TextAt(c.column - 1, c.row, 1), "#") << c.slot;
    EXPECT_EQ(board.program().session.table.slot(c.slot), c.shown) << c.slot;
    EXPECT_EQ(DataLine(board, c.slot), c.shown + "\r\n") << c.slot;
    EXPECT_EQ(board.ReadFile("BULLET" + std::to_string(c.slot) + ".BBS"), "\x0c\r\nx") << c.slot;
  }
}

// A number outside 1 to 20 or a taken slot ends the operation at once and silently: nothing is
// asked or copied, and the unchanged table is saved.
TEST(AddBulletinTest, RefusedNumbersChangeNothingButTheSave) {
  for (const std::string number : {"0", "21", "", "-3", "1", "3", "4"}) {
    EntryBoard board(/*ansi_files=*/true, kFourTaken);
    board.WriteFile("KESMOR.DAT", board.ReadFile("KESMOR.DAT") + "extra line\r\n");
    const auto table = board.program().session.table;
    board.keyboard().Line(number);
    AddBulletin(board.program());
    EXPECT_TRUE(board.outcomes().empty()) << number;
    EXPECT_EQ(board.keyboard().reads().size(), number.size() + 1) << number;
    EXPECT_EQ(board.program().session.table, table) << number;
    EXPECT_EQ(board.ReadFile("KESMOR.DAT").size(), 640u) << number;
    EXPECT_TRUE(board.program().session.data_changed) << number;
    EXPECT_TRUE(board.log().events().empty()) << number;
    EXPECT_FALSE(board.screen().cursor_visible()) << number;
  }
}

// A name that opens no file refuses the bulletin: the tone, no command, the slot still free.
TEST(AddBulletinTest, MissingFileRefusesWithTheToneAndTouchesNothing) {
  struct Case {
    std::string plain, ansi;
  };
  const std::vector<Case> cases = {
      {"NOPE.TXT", ""}, {"NOPE.TXT", "NEWS.ANS"}, {"NEWS.TXT", "NOPE.ANS"}, {"", ""}, {".", ""}};
  for (const Case& c : cases) {
    EntryBoard board(/*ansi_files=*/true, kFourTaken);
    board.WriteFile("NEWS.TXT", "x");
    board.WriteFile("NEWS.ANS", "y");
    const auto files = board.Files();
    const std::string screen_row = board.TextAt(1, 8, 80);
    board.keyboard().Line("5").Line("Weekly news").Line(c.plain).Line(c.ansi);
    AddBulletin(board.program());
    EXPECT_TRUE(board.outcomes().empty()) << c.plain << " " << c.ansi;
    EXPECT_TRUE(board.ToneSoundedOnce()) << c.plain << " " << c.ansi;
    EXPECT_TRUE(board.program().session.table.IsFree(5));
    EXPECT_EQ(board.TextAt(1, 8, 80), screen_row);
    EXPECT_EQ(board.Files(), files);
    EXPECT_FALSE(board.screen().cursor_visible());
  }
}

// A read-only target fails its copy: the files already copied go away again, the slot stays free.
TEST(AddBulletinTest, ReadOnlyTargetPutsTheWholeOperationBack) {
  for (const std::string protected_file : {"BULLET5.BBS", "BULLET5.CLR"}) {
    EntryBoard board(/*ansi_files=*/true, kFourTaken);
    board.WriteFile("NEWS.TXT", "x");
    board.WriteFile(protected_file, "left over");
    board.MakeReadOnly(protected_file);
    const auto files = board.Files();
    board.keyboard().Line("5").Line("Weekly news").Line("NEWS.TXT").Line("");
    AddBulletin(board.program());
    EXPECT_EQ(board.outcomes().back(), WorkOutcome::kFailed) << protected_file;
    EXPECT_EQ(board.Files(), files) << protected_file;
    EXPECT_TRUE(board.program().session.table.IsFree(5)) << protected_file;
    EXPECT_EQ(DataLine(board, 5),
              ".............................."
              "\r\n");
    EXPECT_TRUE(board.ToneSoundedOnce()) << protected_file;
  }
}

// Runs Add to the end of the program and gives the status it ended with (-1 if it went on).
int EndStatusOfAdd(EntryBoard& board) {
  try {
    AddBulletin(board.program());
  } catch (const ProgramEnd& end) {
    return end.status;
  }
  return -1;
}

// A failure that ends the program in the middle (a work file it cannot create) leaves the board
// as KESMOR.DAT still describes it.
TEST(AddBulletinTest, ProgramEndingMidOperationPutsTheFilesBack) {
  EntryBoard board(/*ansi_files=*/true, kFourTaken);
  board.WriteFile("NEWS.TXT", "x");
  board.WriteFile("HEADER", "protected");
  board.MakeReadOnly("HEADER");
  const auto files = board.Files();
  board.keyboard().Line("5").Line("Weekly news").Line("NEWS.TXT").Line("");
  EXPECT_EQ(EndStatusOfAdd(board), 5);
  EXPECT_EQ(board.Files(), files);
}

// A keyboard break that arrives while the files are copied is acted on at the next screen write,
// the slot's redraw: the program ends with every file put back.
TEST(AddBulletinTest, KeyboardBreakDuringTheFileWorkPutsTheFilesBack) {
  EntryBoard board(/*ansi_files=*/true, kFourTaken);
  board.WriteFile("NEWS.TXT", "x");
  const auto files = board.Files();
  // The break comes as the last file is installed.
  board.AfterEachStep([&] {
    if (board.outcomes().size() == 2) board.keyboard().RaiseBreak();
  });
  board.keyboard().Line("5").Line("Weekly news").Line("NEWS.TXT").Line("");
  EXPECT_EQ(EndStatusOfAdd(board), 255);
  EXPECT_EQ(board.outcomes(), (std::vector<WorkOutcome>{WorkOutcome::kDone, WorkOutcome::kDone}));
  EXPECT_EQ(board.Files(), files);
}

// The save that ends the operation fails on a read-only KESMOR.DAT and ends the program: the
// installed files go away again, so the board still matches the file that describes it.
TEST(AddBulletinTest, FailedSaveLeavesTheFilesAsKesmorDatDescribesThem) {
  EntryBoard board(/*ansi_files=*/true, kFourTaken);
  board.WriteFile("NEWS.TXT", "x");
  board.MakeReadOnly("KESMOR.DAT");
  const auto files = board.Files();
  board.keyboard().Line("5").Line("Weekly news").Line("NEWS.TXT").Line("");
  EXPECT_EQ(EndStatusOfAdd(board), 5);
  EXPECT_EQ(board.Files(), files);
}

TEST(AddBulletinTest, WholeProgramAddsABulletinByTyping) {
  testing::HeadlessMachine machine;
  machine.WriteFile("KESMOR.CFG", "Yes\r\nNo\r\nBoard\r\n\r\n\r\n");
  machine.WriteFile("KESMOR.DAT", testing::DataFileOf({"Rules"}));
  machine.WriteFile("BULLET1.BBS", "rules");
  machine.WriteFile("BULLET1.CLR", "rules");
  machine.WriteFile("NEWS.TXT", "news\r\n");
  machine.keyboard().Type("a").Line("2").Line("Weekly news").Line("NEWS.TXT").Line("").Type("Xn");
  ProgramEnd end = machine.Run();
  EXPECT_EQ(end.status, 0) << end.report;
  EXPECT_EQ(machine.ReadFile("KESMOR.DAT").substr(0, 96),
            "Rules                         \r\n"
            "Weekly news                   \r\n"
            "..............................\r\n");
  EXPECT_EQ(machine.ReadFile("BULLET2.BBS"), "\x0c\r\nnews\r\n");
  EXPECT_EQ(machine.ReadFile("BULLET2.CLR"), "\x1b[2J\x1b[1;1f\x1b[0;37;40m\r\nnews\r\n");
  EXPECT_EQ(machine.FileNames(),
            (std::vector<std::string>{"BULLET1.BBS", "BULLET1.CLR", "BULLET2.BBS", "BULLET2.CLR",
                                      "KESMOR.CFG", "KESMOR.DAT", "NEWS.TXT"}));
}

}  // namespace
}  // namespace kesmor
