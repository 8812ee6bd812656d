#include "store/utf8_file_name.h"

#include <gtest/gtest.h>

#include "store/dos_text_file.h"
#include "support/headless.h"

namespace kesmor {
namespace {

TEST(Utf8FileNameTest, TypedCp437NamesFindFilesNamedInUtf8) {
  testing::HeadlessMachine machine;
  machine.WriteFile("N\xc3\x89WS.TXT", "news\r\n");  // NÉWS.TXT as ls shows it
  std::filesystem::create_directory(machine.board_path() / "Caf\xc3\xa9");
  machine.WriteFile("Caf\xc3\xa9/Men\xc3\xbc.txt", "menu\r\n");
  machine.WriteFile(
      "\x8e"
      "BER.TXT",
      "cp437\r\n");  // ÄBER.TXT in CP437 bytes
  machine.WriteFile(
      "\xc3\x84"
      "BER.TXT",
      "utf-8\r\n");  // and in UTF-8
  const BoardDirectory& board = machine.program().session.board;
  const std::filesystem::path root;  // names are relative to the board directory
  EXPECT_EQ(board.Resolve("N\x90WS.TXT"), root / "N\xc3\x89WS.TXT");
  EXPECT_EQ(board.Resolve("n\x90ws.txt"), root / "N\xc3\x89WS.TXT");  // ASCII letters in any case
  EXPECT_EQ(board.Resolve("CAF\x82\\MEN\x81.TXT"), root / "Caf\xc3\xa9" / "Men\xc3\xbc.txt");
  EXPECT_EQ(board.Resolve("\x8e"
                          "BER.TXT"),
            root /
                "\x8e"
                "BER.TXT");                                     // the exact bytes win
  EXPECT_EQ(board.Resolve("N\x82W.TXT"), root / "N\x82W.TXT");  // a new name keeps its bytes

  DosTextFile file;
  std::string line;
  ASSERT_EQ(file.OpenRead(board, "n\x90ws.txt"), 0);
  EXPECT_EQ(file.ReadLine(255, &line), 0);
  EXPECT_EQ(line, "news");
  EXPECT_EQ(Utf8FileName("NEWS.TXT"), std::nullopt);
}

}  // namespace
}  // namespace kesmor
