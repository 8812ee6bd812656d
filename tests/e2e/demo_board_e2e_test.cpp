// The real program on the demo board in a real terminal (tmux, 80 x 25): what the operator sees
// and what is on disk afterwards.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "support/demo_in_tmux.h"

namespace kesmor::testing {
namespace {

// GTEST_SKIP returns from the function it expands in, so this has to stand in the test body itself
// and before the DemoBoardInTmux; inside a helper it would end only the helper and the test would
// run on.
#define REQUIRE_TMUX() \
  if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed"

// A free slot is shown and stored as 30 dots, the full width of a description.
const std::string kDots(30, '.');
// Rows are compared over the full 80 columns, so leftover characters anywhere on a row fail the
// match.
const std::string kBlank(80, ' ');

// The demo board's main screen, all 25 rows.
const std::string kMainScreen[25] = {
    "                               KESTRELMOORFIELD                                 ",
    kBlank,
    kBlank,
    "    1) Welcome to Harbourlight              11) ..............................  ",
    "    2) House rules                          12) ..............................  ",
    "    3) ..............................       13) ..............................  ",
    "    4) Local events this month              14) ..............................  ",
    "    5) Door games guide                     15) ..............................  ",
    "    6) ..............................       16) ..............................  ",
    "    7) File areas and uploads               17) ..............................  ",
    "    8) Sysop contact hours                  18) ..............................  ",
    "    9) ..............................       19) ..............................  ",
    "   10) ..............................       20) ..............................  ",
    kBlank,
    kBlank,
    kBlank,
    kBlank,
    kBlank,
    kBlank,
    "OPTIONS:                                                                        ",
    kBlank,
    "    A - Add Bulletin             I - Insert Bulletin          M - Move Bulletin ",
    "    C - Create Menus             R - Revise Entry             P - Pack Bulletins",
    "    D - Delete Bulletin          S - Swap Bulletins           X - Exit          ",
    kBlank,
};

// The demo board's KESMOR.DAT, as the program writes it back.
std::string DemoTable() {
  std::string bytes;
  // Only eight of the 20 entries are given; the language sets the rest to null, so slots 9 to 20
  // count as free, like 3 and 6.
  const char* slots[20] = {
      "Welcome to Harbourlight       ", "House rules                   ", nullptr,
      "Local events this month       ", "Door games guide              ", nullptr,
      "File areas and uploads        ", "Sysop contact hours           "};
  // kDots makes both arms of the conditional a std::string, so the line end is appended to a
  // string, not to a pointer. Each slot takes 30 + 2 = 32 bytes, the whole table 640.
  for (const char* slot : slots) bytes += (slot != nullptr ? slot : kDots) + "\r\n";
  return bytes;
}

TEST(DemoBoardTest, TitleInItsColoursThenTheMainScreenThenXLeavesTheBoardAsItWas) {
  REQUIRE_TMUX();
  DemoBoardInTmux demo;
  // The description comes last, below the window, and the screen is sent top to bottom: once it
  // shows, the whole title is there.
  ASSERT_TRUE(WaitUntil([&] {
    return demo.session().Row(16).substr(20, 39) == "Keeps a board's bulletins and its menus";
  })) << demo.session().Capture();
  // Taken with the colour sequences kept, which the searches below need.
  std::string title = demo.session().Capture(true);
  EXPECT_NE(title.find("\x1b[93m\x1b[41m╔═════"), std::string::npos) << title;      // yellow on red
  EXPECT_NE(title.find("\x1b[44m   \x1b[96mKestrelmoorfield"), std::string::npos);  // light cyan
  EXPECT_NE(title.find("\x1b[97mby"), std::string::npos);                           // white
  EXPECT_NE(title.find("\x1b[37mof Quarrendelphwick"), std::string::npos);          // light grey

  ASSERT_TRUE(demo.WaitForMainScreen());
  std::map<int, std::string> rows;
  // Screen rows count from 1 and the array from 0: row 4, with slots 1 and 11, is kMainScreen[3].
  for (int row = 1; row <= 25; ++row) rows[row] = kMainScreen[row - 1];
  EXPECT_TRUE(demo.session().WaitForRows(rows));
  EXPECT_TRUE(demo.session().WaitForFormat("#{cursor_flag}", "0"));

  demo.session().SendKey("x");
  // No answer is sent after x, so a question about the menus would keep the program from ending
  // and fail here. Waiting for the end also means the files below are read after the last write.
  EXPECT_EQ(demo.session().WaitForExit(), 0);
  EXPECT_EQ(demo.ReadFile("KESMOR.DAT"), DemoTable());
  EXPECT_FALSE(demo.FileExists("BULLETIN.BBS"));
}

TEST(DemoBoardTest, CreateMenusThenExitWritesBothMenusAndAsksNothing) {
  REQUIRE_TMUX();
  DemoBoardInTmux demo;
  ASSERT_TRUE(demo.WaitForMainScreen());
  // A refused delete still saves the table, so the menus are out of date...
  demo.session().SendKey("d");
  ASSERT_TRUE(demo.session().WaitForText("Enter the bulletin number:"));
  demo.TypeLine("");
  // ...until C writes them: X then asks no question.
  demo.session().SendKey("C");
  // Sent without waiting for C to finish: the key stays in the terminal's input until the program
  // reads it.
  demo.session().SendKey("X");
  ASSERT_EQ(demo.session().WaitForExit(), 0) << demo.session().Capture();

  std::string menu = demo.ReadFile("BULLETIN.BBS");
  EXPECT_EQ(menu.size(), 1067u);
  // Five bytes: 02, 03, the form feed and the line end.
  EXPECT_EQ(menu.substr(0, 5), "\x02\x03\x0c\r\n");
  // Line 3: the title in its box; line 5: slots 1 and 11.
  EXPECT_NE(menu.find("\r\n" + std::string(23, ' ') + "\xb3  Harbourlight Bulletins      \xb3\r\n"),
            std::string::npos);
  EXPECT_NE(menu.find("\r\n  \xb3 1) Welcome to Harbourlight           11) " + kDots + " \xb3\r\n"),
            std::string::npos);
  std::string ansi = demo.ReadFile("BULLETIN.CLR");
  // 1,587 bytes and 28 bytes for each of FrameColor's 7 characters, 12 for each of PanelColor's 7.
  EXPECT_EQ(ansi.size(), 1587u + 28 * 7 + 12 * 7);
  // Fourteen bytes: 02 and 03, four to clear the screen, six to put the cursor at the top left,
  // two for the line end.
  EXPECT_EQ(ansi.substr(0, 14), "\x02\x03\x1b[2J\x1b[1;1f\r\n");
  EXPECT_EQ(demo.ReadFile("KESMOR.DAT"), DemoTable());
}

TEST(DemoBoardTest, AddABulletinToAFreeSlotByTypingThenExitWithoutMenus) {
  REQUIRE_TMUX();
  DemoBoardInTmux demo;
  {
    // The inner block closes the stream, so the text is on disk before the file name is typed.
    // Binary mode keeps the line end as written.
    std::ofstream news(demo.board() / "NEWS.TXT", std::ios::binary);
    news << "Fresh news\r\n";
  }
  ASSERT_TRUE(demo.WaitForMainScreen());
  demo.session().SendKey("F7");  // the A command
  ASSERT_TRUE(demo.session().WaitForText("Enter the bulletin number:"));
  EXPECT_TRUE(demo.session().WaitForFormat("#{cursor_flag}", "1"));
  demo.TypeLine("3");
  ASSERT_TRUE(demo.session().WaitForText("Enter the bulletin option:"));
  demo.TypeLine("Weekly news");
  ASSERT_TRUE(demo.session().WaitForText("Enter NON ANSI bulletin file name:"));
  demo.TypeLine("NEWS.TXT");
  ASSERT_TRUE(demo.session().WaitForText("Enter ANSI bulletin file name, ENTER to use same file:"));
  // The empty answer takes NEWS.TXT for the ANSI bulletin too, which is why BULLET3.CLR below
  // holds the same text under another header.
  demo.TypeLine("");
  ASSERT_TRUE(demo.session().WaitForText("3) Weekly news"));
  // Slot n stands on row n + 3, so slot 3 is on row 6.
  EXPECT_TRUE(demo.session().WaitForRow(
      6, "    3) Weekly news                          13) " + kDots + "  "));
  EXPECT_TRUE(demo.session().WaitForRow(18, kBlank));
  EXPECT_TRUE(demo.session().WaitForFormat("#{cursor_flag}", "0"));

  demo.session().SendKey("x");
  ASSERT_TRUE(demo.session().WaitForText("Do yo want to update the menu files? Y/N"));
  // N turns down only the menus: the table is still saved with the new entry, and no BULLETIN.BBS
  // appears.
  demo.session().SendKey("N");
  ASSERT_EQ(demo.session().WaitForExit(), 0);

  EXPECT_EQ(demo.ReadFile("BULLET3.BBS"), "\x0c\r\nFresh news\r\n");
  EXPECT_EQ(demo.ReadFile("BULLET3.CLR"), "\x1b[2J\x1b[1;1f\x1b[0;37;40m\r\nFresh news\r\n");
  std::string table = DemoTable();
  // Slot 3 starts after two records of 32 bytes, at offset 64. Replacing exactly 30 bytes leaves
  // its line end and the later slots in place.
  table.replace(2 * 32, 30, "Weekly news                   ");
  EXPECT_EQ(demo.ReadFile("KESMOR.DAT"), table);
  EXPECT_FALSE(demo.FileExists("BULLETIN.BBS"));
  for (const char* work : {"TFILE", "HEADER"}) EXPECT_FALSE(demo.FileExists(work)) << work;
}

}  // namespace
}  // namespace kesmor::testing
