/*
 * Runs ListBoard against temporary boards on disk and compares its status, output text and error
 * text with exact expected values. ListedBoard writes the files, CapturedOutput supplies the
 * context that ListBoard writes through, and the test then reads back what was captured. The
 * expected sizes are the byte counts of the strings the fixture writes, so changing a fixture file
 * means changing the text and JSON expectations together.
 */
#include "cli/board_listing.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "support/captured_output.h"
#include "support/headless.h"

namespace kesmor {
namespace {

using testing::CapturedOutput;
using testing::TempBoard;

// Serves both as a stored description, in slot 2, and as the text expected for slots given no
// description at all.
const std::string kDots(30, '.');

// Four slots showing each state a slot's files can be in, then sixteen free ones.
class ListedBoard : public TempBoard {
 public:
  ListedBoard() {
    WriteFile("KESMOR.CFG", "Y\r\nN\r\nOur board\r\n0;44;33\r\n0;47;30\r\n");
    // The bytes 82h and CDh are code page 437 for e-acute and a double horizontal line, so slot 3
    // exercises conversion; slot 4 holds the characters JSON must escape.
    WriteFile("KESMOR.DAT", testing::DataFileOf({"Weekly news", kDots, "Caf\x82 \xCD\xCD menu",
                                                 "Say \"hi\" \\ bye"}));
    WriteFile("BULLET1.BBS", "plain 1\r\n");
    // Counts as 13 bytes: 5 for the escape sequence, 6 for the text and 2 for the line end.
    WriteFile("BULLET1.CLR", "\x1b[31mansi 1\r\n");
    WriteFile("BULLET2.BBS", "left\r\n");  // under a free slot
    WriteFile("bullet3.bbs", "caf\r\n");   // the board's file in lower case
    // A directory under a bulletin's name is still listed, with its type where the size would
    // stand; the JSON entry then has no size.
    std::filesystem::create_directory(board_path() / "BULLET4.CLR");
    WriteFile("NOTES.TXT", "not the board's\r\n");
  }
};

// Counts up to slot 20 inclusive, so FreeLinesFrom(5) gives sixteen lines and a start above 20
// gives an empty string.
std::string FreeLinesFrom(int first) {
  std::string lines;
  for (int n = first; n <= 20; ++n) lines += std::to_string(n) + "\tfree\t-\t-\t" + kDots + "\n";
  return lines;
}

TEST(BoardListingTest, PlainListingHasOneLinePerSlotInTheTerminalsCharset) {
  ListedBoard board;
  // The fields are slot, state, plain file, ANSI file and description, split by tabs. Slot 2 shows
  // that a free slot still reports its file, here 6 bytes, and that "-" means no file.
  const std::string slots_1_and_2 =
      "1\tused\t9\t13\tWeekly news\n"
      "2\tfree\t6\t-\t" +
      kDots + "\n";
  const std::string slot_4 = "4\tused\t-\tdirectory\tSay \"hi\" \\ bye\n";
  struct {
    Charset charset;
    std::string slot_3;
  } cases[] = {
      {Charset::kUtf8, "3\tused\t5\t-\tCaf\xC3\xA9 \xE2\x95\x90\xE2\x95\x90 menu\n"},
      {Charset::kAscii, "3\tused\t5\t-\tCaf? -- menu\n"},
      {Charset::kLatin1, "3\tused\t5\t-\tCaf\xE9 -- menu\n"},
  };
  // Only slot 3 varies by charset: e-acute becomes C3 A9 in UTF-8, E9 in Latin-1 and "?" in ASCII,
  // while the double line becomes "-" outside UTF-8.
  for (const auto& c : cases) {
    CapturedOutput output;
    EXPECT_EQ(ListBoard(output.Context(board.board_path()), /*json=*/false, c.charset),
              exit_status::kOk);
    EXPECT_EQ(output.out(), slots_1_and_2 + c.slot_3 + slot_4 + FreeLinesFrom(5));
    EXPECT_EQ(output.err(), "");
  }
}

TEST(BoardListingTest, JsonGivesTheDescriptionsAsUtf8AndEachFileWithItsOwnName) {
  ListedBoard board;
  std::string expected =
      "{\"ansi_files\":true,\"slots\":[\n"
      "{\"slot\":1,\"free\":false,\"description\":\"Weekly news\","
      "\"plain\":{\"name\":\"BULLET1.BBS\",\"type\":\"file\",\"size\":9},"
      "\"ansi\":{\"name\":\"BULLET1.CLR\",\"type\":\"file\",\"size\":13}},\n"
      "{\"slot\":2,\"free\":true,\"description\":\"" +
      kDots +
      "\","
      "\"plain\":{\"name\":\"BULLET2.BBS\",\"type\":\"file\",\"size\":6},\"ansi\":null},\n"
      "{\"slot\":3,\"free\":false,\"description\":\"Caf\xC3\xA9 \xE2\x95\x90\xE2\x95\x90 menu\","
      "\"plain\":{\"name\":\"bullet3.bbs\",\"type\":\"file\",\"size\":5},\"ansi\":null},\n"
      "{\"slot\":4,\"free\":false,\"description\":\"Say \\\"hi\\\" \\\\ bye\","
      "\"plain\":null,\"ansi\":{\"name\":\"BULLET4.CLR\",\"type\":\"directory\"}},\n";
  for (int n = 5; n <= 20; ++n) {
    // Slot 20 closes the array, so it alone has no comma before its line end.
    expected += "{\"slot\":" + std::to_string(n) + ",\"free\":true,\"description\":\"" + kDots +
                "\",\"plain\":null,\"ansi\":null}" + (n < 20 ? ",\n" : "\n");
  }
  expected += "]}\n";
  CapturedOutput output;
  // JSON is UTF-8 whatever the terminal's charset.
  EXPECT_EQ(ListBoard(output.Context(board.board_path()), /*json=*/true, Charset::kAscii),
            exit_status::kOk);
  EXPECT_EQ(output.out(), expected);
}

TEST(BoardListingTest, AnUnreadableBoardGivesItsRuntimeErrorAndListsNothing) {
  struct {
    const char* missing;
    const char* report;
  } cases[] = {
      {"KESMOR.CFG", "Runtime error 002 at 0120:0100.\n"},
      {"KESMOR.DAT", "Runtime error 002 at 0110:0100.\n"},
  };
  for (const auto& c : cases) {
    // A new board for each case keeps the other file present, so the report can only come from the
    // one removed.
    ListedBoard one;
    one.RemoveFile(c.missing);
    CapturedOutput output;
    // The status equals the number in the report: 2 for "Runtime error 002".
    EXPECT_EQ(ListBoard(output.Context(one.board_path()), /*json=*/false, Charset::kUtf8), 2);
    EXPECT_EQ(output.out(), "");
    EXPECT_EQ(output.err(), c.report);
  }
}

// Run as root on a board others may write, another user's link must not reveal what it leads to.
TEST(BoardListingTest, ABoardFileLinkedByAnotherUserIsRefusedUnread) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving a symlink to another user needs root";
  TempBoard elsewhere;
  elsewhere.WriteFile("secret", "root's own secret\r\n");
  struct {
    const char* name;
    const char* report;
  } cases[] = {
      {"KESMOR.CFG", "Runtime error 005 at 0120:0100.\n"},
      {"KESMOR.DAT", "Runtime error 005 at 0110:0100.\n"},
  };
  for (const auto& c : cases) {
    ListedBoard board;
    const std::filesystem::path link = board.board_path() / c.name;
    // The name must be vacated first, since create_symlink fails on an existing one.
    board.RemoveFile(c.name);
    std::filesystem::create_symlink(elsewhere.board_path() / "secret", link);
    // lchown changes the owner of the link itself; chown would follow it and change the target
    // instead.
    ASSERT_EQ(::lchown(link.c_str(), 65534, 65534), 0);
    CapturedOutput output;
    EXPECT_EQ(ListBoard(output.Context(board.board_path()), /*json=*/false, Charset::kUtf8), 5);
    EXPECT_EQ(output.err(), c.report);
    EXPECT_EQ(output.out(), "");
  }
}

// Every bulletin name missing in upper case is the costly case: a name resolved on its own would
// read the whole directory each time.
TEST(BoardListingTest, ListsABoardAmongAHundredThousandStrayFilesWellUnderASecond) {
  TempBoard board;
  board.WriteFile("KESMOR.CFG", "Y\r\n");
  board.WriteFile("KESMOR.DAT", testing::DataFileOf({}));
  board.WriteFile("bullet7.bbs", "seven\r\n");
  for (int i = 0; i < 100000; ++i) {
    const std::string path = (board.board_path() / ("stray" + std::to_string(i))).string();
    // The stray files stay empty, and each descriptor is closed at once so that the loop doesn't
    // run into the open file limit.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << path;
    ::close(fd);
  }
  CapturedOutput output;
  // The clock starts after the files exist, so creating them doesn't count towards the limit.
  const auto start = std::chrono::steady_clock::now();
  const int status = ListBoard(output.Context(board.board_path()), /*json=*/false, Charset::kUtf8);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("kesmor list among 100,000 stray files: %.4f s\n", seconds);
  EXPECT_EQ(status, exit_status::kOk);
  // Slot 7's line proves the lower-case file was found among the strays; its second 7 is the size
  // of "seven" plus CR LF.
  EXPECT_NE(output.out().find("7\tfree\t7\t-\t" + kDots + "\n"), std::string::npos);
  EXPECT_LT(seconds, 1.0);
}

}  // namespace
}  // namespace kesmor
