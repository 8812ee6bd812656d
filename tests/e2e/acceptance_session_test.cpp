// An operator's sessions with the real program on the demo board in tmux: the commands one after
// the other, answers refused, files that cannot be read or written, a resize and a break in the
// middle of a question; what is on the screen and on disk afterwards.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "support/add_in_tmux.h"
#include "support/demo_in_tmux.h"

namespace kesmor::testing {
namespace {

#define REQUIRE_TMUX() \
  if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed"

const std::string kDots(30, '.');
const std::string kBlank(80, ' ');
const std::string kPlainHeader = "\x0c\r\n";
const std::string kAnsiHeader = "\x1b[2J\x1b[1;1f\x1b[0;37;40m\r\n";

std::string Padded(std::string text) {
  text.resize(30, ' ');
  return text;
}

// Row n + 3 of the main screen: slot n and slot n + 10.
std::string SlotRow(int n, const std::string& left, const std::string& right = kDots) {
  return (n < 10 ? "    " : "   ") + std::to_string(n) + ") " + Padded(left) + std::string(7, ' ') +
         std::to_string(n + 10) + ") " + Padded(right) + "  ";
}

// KESMOR.DAT for slots 1 to 10 as given (an empty text is a free slot), 11 to 20 free.
std::string TableBytes(const std::vector<std::string>& slots) {
  std::string bytes;
  for (std::size_t k = 0; k < 20; ++k) {
    bytes += (k < slots.size() && !slots[k].empty() ? Padded(slots[k]) : kDots) + "\r\n";
  }
  return bytes;
}

const std::vector<std::string> kDemoSlots = {"Welcome to Harbourlight", "House rules",        "",
                                             "Local events this month", "Door games guide",   "",
                                             "File areas and uploads",  "Sysop contact hours"};

void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// "Runtime error NNN at XXXX:XXXX." on the first row of the pane.
void ExpectRuntimeError(const TmuxSession& session, const std::string& number) {
  const std::regex report("Runtime error " + number + " at [0-9A-F]{4}:[0-9A-F]{4}\\. *");
  EXPECT_TRUE(WaitUntil([&] { return std::regex_match(session.Row(1), report); }))
      << session.Capture();
}

TEST(AcceptanceSessionTest, InsertReviseAcrossAResizeMoveDeleteThenYesWritesTheMenus) {
  REQUIRE_TMUX();
  DemoBoardInTmux demo;
  TmuxSession& session = demo.session();
  WriteFile(demo.board() / "opening hours.txt", "Open daily\r\n");
  WriteFile(demo.board() / "GAMES.ANS", "\x1b[1mGames\r\n");
  ASSERT_TRUE(demo.WaitForMainScreen());

  // Insert at 2: slots 2 to 19 move up one, free slots included.
  session.SendKey("i");
  ASSERT_TRUE(session.WaitForText("Enter the bulletin number:"));
  demo.TypeLine("2");
  ASSERT_TRUE(session.WaitForText("Enter the bulletin option:"));
  demo.TypeLine("Opening hours");
  ASSERT_TRUE(session.WaitForText("Enter NON ANSI bulletin file name:"));
  EXPECT_TRUE(session.WaitForFormat("#{cursor_flag} #{cursor_x},#{cursor_y}", "1 36,17"));
  demo.TypeLine("opening hours.txt");
  ASSERT_TRUE(session.WaitForText("ENTER to use same file:"));
  demo.TypeLine("");
  ASSERT_TRUE(session.WaitForText("3) House rules"));
  EXPECT_TRUE(session.WaitForRow(5, SlotRow(2, "Opening hours")));
  EXPECT_TRUE(session.WaitForRow(12, SlotRow(9, "Sysop contact hours")));
  EXPECT_TRUE(session.WaitForFormat("#{cursor_flag}", "0"));

  // Revise slot 6: the terminal shrinks and grows again while the description is typed.
  session.SendKey("IC");  // Insert: the R command
  ASSERT_TRUE(session.WaitForText("Enter the bulletin number:"));
  demo.TypeLine("6");
  ASSERT_TRUE(session.WaitForText("Enter the bulletin option (ENTER to skip):"));
  session.SendText("Door ga");
  ASSERT_TRUE(session.WaitForText("skip): Door ga"));
  session.Resize(60, 20);
  ASSERT_TRUE(session.WaitForText("at least 80 x 25"));
  session.Resize(80, 25);
  ASSERT_TRUE(session.WaitForText("OPTIONS:"));
  EXPECT_TRUE(session.WaitForRow(
      18, "Enter the bulletin option (ENTER to skip): Door ga" + std::string(30, ' ')));
  EXPECT_TRUE(session.WaitForRow(9, SlotRow(6, "Door games guide")));
  EXPECT_TRUE(session.WaitForFormat("#{cursor_flag} #{cursor_x},#{cursor_y}", "1 50,17"));
  demo.TypeLine("mes league");
  ASSERT_TRUE(session.WaitForText("Enter NON ANSI bulletin file name (ENTER to skip):"));
  demo.TypeLine("");
  ASSERT_TRUE(session.WaitForText("Enter ANSI bulletin file name (ENTER to SKIP):"));
  demo.TypeLine("GAMES.ANS");
  ASSERT_TRUE(session.WaitForText("6) Door games league"));
  EXPECT_TRUE(session.WaitForRow(18, kBlank));

  // Move 2 to 9, a slot in use: 3 to 9 close up, the moved bulletin lands at 9.
  session.SendKey("Right");  // the M command
  ASSERT_TRUE(session.WaitForText("Enter a bulletin number:"));
  demo.TypeLine("2");
  ASSERT_TRUE(session.WaitForText("Move to number:"));
  EXPECT_TRUE(session.WaitForFormat("#{cursor_x},#{cursor_y}", "16,17"));
  demo.TypeLine("9");
  ASSERT_TRUE(session.WaitForText("9) Opening hours"));

  // Delete 1: keys other than Y and N leave the question up, as the answer typed after them
  // shows. N keeps the bulletin (neither key was taken for a yes); the number question of the
  // next D shows that the delete has ended.
  session.SendKey("F10");  // the D command
  ASSERT_TRUE(session.WaitForText("Enter the bulletin number:"));
  demo.TypeLine("1");
  ASSERT_TRUE(session.WaitForRow(18, "Are you sure? Y/N" + std::string(63, ' ')));
  EXPECT_TRUE(session.WaitForFormat("#{cursor_flag}", "0"));
  session.SendKey("a");
  session.SendKey("Enter");
  session.SendKey("n");
  session.SendKey("F10");
  ASSERT_TRUE(session.WaitForText("Enter the bulletin number:"));
  EXPECT_EQ(session.Row(4), SlotRow(1, "Welcome to Harbourlight"));
  // Y deletes it (neither key was taken for a no).
  demo.TypeLine("1");
  ASSERT_TRUE(session.WaitForRow(18, "Are you sure? Y/N" + std::string(63, ' ')));
  session.SendKey("a");
  session.SendKey("Enter");
  session.SendKey("y");
  ASSERT_TRUE(session.WaitForText(" 1) " + kDots));

  const std::vector<std::string> slots = {"",
                                          "House rules",
                                          "",
                                          "Local events this month",
                                          "Door games league",
                                          "",
                                          "File areas and uploads",
                                          "Sysop contact hours",
                                          "Opening hours"};
  std::map<int, std::string> slot_rows;
  for (int n = 1; n <= 10; ++n) {
    slot_rows[n + 3] = SlotRow(n, n <= 9 && !slots[n - 1].empty() ? slots[n - 1] : kDots);
  }
  EXPECT_TRUE(session.WaitForRows(slot_rows));

  session.SendKey("x");
  ASSERT_TRUE(
      session.WaitForText("Data has been changed, Do yo want to update the menu files? Y/N"));
  session.SendKey("y");
  ASSERT_EQ(session.WaitForExit(), 0) << session.Capture();

  EXPECT_EQ(demo.ReadFile("KESMOR.DAT"), TableBytes(slots));
  std::map<std::string, std::string> expected = {
      {"KESMOR.CFG", DemoFile("KESMOR.CFG")},
      {"opening hours.txt", "Open daily\r\n"},
      {"GAMES.ANS", "\x1b[1mGames\r\n"},
      {"BULLET2.BBS", DemoFile("BULLET2.BBS")},
      {"BULLET2.CLR", DemoFile("BULLET2.CLR")},
      {"BULLET4.BBS", DemoFile("BULLET4.BBS")},
      {"BULLET4.CLR", DemoFile("BULLET4.CLR")},
      {"BULLET5.BBS", DemoFile("BULLET5.BBS")},
      {"BULLET5.CLR", kAnsiHeader + "\x1b[1mGames\r\n"},
      {"BULLET7.BBS", DemoFile("BULLET7.BBS")},
      {"BULLET7.CLR", DemoFile("BULLET7.CLR")},
      {"BULLET8.BBS", DemoFile("BULLET8.BBS")},
      {"BULLET8.CLR", DemoFile("BULLET8.CLR")},
      {"BULLET9.BBS", kPlainHeader + "Open daily\r\n"},
      {"BULLET9.CLR", kAnsiHeader + "Open daily\r\n"},
  };
  std::map<std::string, std::string> files = FilesOf(demo.board());
  const std::string menu = files["BULLETIN.BBS"];
  const std::string ansi_menu = files["BULLETIN.CLR"];
  files.erase("KESMOR.DAT");
  files.erase("BULLETIN.BBS");
  files.erase("BULLETIN.CLR");
  EXPECT_EQ(files, expected);

  EXPECT_EQ(menu.size(), 1067u);
  EXPECT_NE(
      menu.find("\r\n  \xb3 9) " + Padded("Opening hours") + "    19) " + kDots + " \xb3\r\n"),
      std::string::npos)
      << menu;
  // 1,587 bytes, 28 more for each of FrameColor's 7 characters, 12 for each of PanelColor's 7.
  EXPECT_EQ(ansi_menu.size(), 1587u + 28 * 7 + 12 * 7);
  const std::string frame = "\x1b[0;44;33m";
  const std::string panel = "\x1b[0;47;30m";
  EXPECT_NE(ansi_menu.find("\r\n" + frame + "  " + panel + "  5) " + Padded("Door games league") +
                           "  15) " + kDots + " \x1b[00;40;m  " + frame + "  \x1b[00;42;m\r\n"),
            std::string::npos)
      << ansi_menu;
}

TEST(AcceptanceSessionTest, UnreadableAndProtectedFilesChangeNothingAndABreakSavesNothing) {
  REQUIRE_TMUX();
  DemoBoardInTmux demo;
  TmuxSession& session = demo.session();
  std::filesystem::permissions(demo.board() / "BULLET1.CLR",
                               std::filesystem::perms::owner_read |
                                   std::filesystem::perms::group_read |
                                   std::filesystem::perms::others_read);
  const std::map<std::string, std::string> board = FilesOf(demo.board());
  ASSERT_TRUE(demo.WaitForMainScreen());
  ASSERT_FALSE(session.BellRang());

  // Insert at 1 with a file that does not exist: the bell, and not one bulletin moves.
  // PPage: the I command.
  ASSERT_TRUE(AnswerAddQuestions(session, "PPage", {"1", "Ghost", "NOPE.TXT", ""}));
  EXPECT_TRUE(session.WaitForBell());
  EXPECT_TRUE(session.WaitForRow(18, kBlank));
  EXPECT_TRUE(session.WaitForFormat("#{cursor_flag}", "0"));

  // Delete 1 when its ANSI file is protected: the plain file is deleted first, then put back.
  // Its number question shows that the refused insert has ended: not one bulletin moved.
  session.SendKey("d");
  ASSERT_TRUE(session.WaitForText("Enter the bulletin number:"));
  EXPECT_EQ(session.Row(4), SlotRow(1, "Welcome to Harbourlight"));
  EXPECT_EQ(session.Row(5), SlotRow(2, "House rules"));
  EXPECT_EQ(FilesOf(demo.board()), board);
  demo.TypeLine("1");
  ASSERT_TRUE(session.WaitForText("Are you sure? Y/N"));
  session.SendKey("Y");

  // A break in the middle of a question ends the program at once, saving nothing. Add's number
  // question shows that the refused delete has ended, with slot 1 and its files as they were.
  session.SendKey("a");
  ASSERT_TRUE(session.WaitForText("Enter the bulletin number:"));
  EXPECT_EQ(session.Row(4), SlotRow(1, "Welcome to Harbourlight"));
  EXPECT_EQ(FilesOf(demo.board()), board);
  demo.TypeLine("3");
  ASSERT_TRUE(session.WaitForText("Enter the bulletin option:"));
  session.SendText("Half typed");
  ASSERT_TRUE(session.WaitForText("option: Half typed"));
  session.SendKey("C-c");
  EXPECT_EQ(session.WaitForExit(), 255);
  ASSERT_TRUE(session.WaitForAfter());
  EXPECT_EQ(session.Row(1).substr(0, 3), "^C ");
  EXPECT_EQ(FilesOf(demo.board()), board);
  EXPECT_EQ(demo.ReadFile("KESMOR.DAT"), TableBytes(kDemoSlots));
}

TEST(AcceptanceSessionTest, ProtectedTableEndsTheExitWithError5AndStaysAsItWas) {
  REQUIRE_TMUX();
  DemoBoardInTmux demo;
  std::filesystem::permissions(demo.board() / "KESMOR.DAT",
                               std::filesystem::perms::owner_read |
                                   std::filesystem::perms::group_read |
                                   std::filesystem::perms::others_read);
  ASSERT_TRUE(demo.WaitForMainScreen());
  EXPECT_TRUE(demo.session().WaitForRow(4, SlotRow(1, "Welcome to Harbourlight")));
  demo.session().SendKey("x");
  EXPECT_EQ(demo.session().WaitForExit(), 5);
  ASSERT_TRUE(demo.session().WaitForAfter());
  ExpectRuntimeError(demo.session(), "005");
  EXPECT_TRUE(SttyFlagOn(demo.session().Capture(), "echo")) << demo.session().Capture();
  EXPECT_EQ(demo.ReadFile("KESMOR.DAT"), DemoFile("KESMOR.DAT"));
}

}  // namespace
}  // namespace kesmor::testing
