// An undo works on the board directory it opened: renamed away and replaced by a link to another
// directory while the undo moves its originals back, the board is still the one put back, and
// nothing is written through the link.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "cli/board_change.h"
#include "support/board_snapshot.h"
#include "support/captured_output.h"
#include "support/faulty_file_system.h"
#include "support/headless.h"
#include "support/subcommand_run.h"

namespace kesmor::testing {
namespace {

void WriteBoard(const std::filesystem::path& board) {
  std::filesystem::create_directory(board);
  auto write = [&board](const std::string& name, const std::string& bytes) {
    std::ofstream(board / name, std::ios::binary) << bytes;
  };
  write("KESMOR.CFG", "Yes\r\nYes\r\nMoved board\r\n0;44;33\r\n0;47;30\r\n");
  std::string table = "First                         \r\nSecond                        \r\n";
  for (int n = 3; n <= 20; ++n) table += std::string(30, '.') + "\r\n";
  write("KESMOR.DAT", table);
  write("BULLET1.BBS", "first plain\r\n");
  write("BULLET1.CLR", "first ansi\r\n");
  write("BULLET2.BBS", "second plain\r\n");
  write("BULLET2.CLR", "second ansi\r\n");
}

// A bare undo of the board at `board`, in this process, through `twin`.
int Undo(const std::filesystem::path& board, FaultyFileSystem& twin, CapturedOutput& output) {
  SubcommandContext context = output.Context(board);
  context.files = &twin;
  BoardChange undo;
  undo.verb = BoardChange::Verb::kUndo;
  undo.what = "undo";
  return RunBoardChange(context, undo);
}

TEST(UndoMovedBoardTest, ABoardRenamedAndLinkedAwayMidUndoIsTheOnePutBack) {
  TempDirectory parent;
  const std::filesystem::path board = parent.path() / "board";
  const std::filesystem::path renamed = parent.path() / "renamed";
  const std::filesystem::path elsewhere = parent.path() / "elsewhere";
  WriteBoard(board);
  WriteBoard(elsewhere);
  const DirectorySnapshot before = SnapshotOf(board);
  const DirectorySnapshot other = SnapshotOf(elsewhere);
  ASSERT_EQ(RunSubcommand(KESMOR_BINARY, board, {"swap", "1", "2"}).status, 0);

  FaultyFileSystem twin;
  // Just before the first original comes back out of the history.
  twin.BeforeCall("moveover 1-BULLET1.BBS BULLET1.BBS", [&] {
    std::filesystem::rename(board, renamed);
    std::filesystem::create_directory_symlink(elsewhere, board);
  });
  CapturedOutput output;
  const int status = Undo(board, twin, output);

  EXPECT_EQ(status, 0) << output.err();
  EXPECT_EQ(output.out(), "undid entry 1: swap 1 2\n");
  EXPECT_TRUE(std::filesystem::is_symlink(board));
  EXPECT_EQ(SnapshotOf(renamed), before);
  EXPECT_EQ(SnapshotOf(elsewhere), other);
  EXPECT_FALSE(std::filesystem::exists(elsewhere / kHistoryDirectoryName));
}

// A directory put in place of KESMOR.DAT between the undo's check and its work is never set aside
// nor moved into the history: the undo fails with nothing changed, no journal stays, and once the
// table is back the same undo takes the swap back.
TEST(UndoMovedBoardTest, ADirectoryPutInPlaceOfABoardFileMidUndoIsLeftAloneAndJamsNothing) {
  TempDirectory parent;
  const std::filesystem::path board = parent.path() / "board";
  WriteBoard(board);
  const DirectorySnapshot before = SnapshotOf(board);
  ASSERT_EQ(RunSubcommand(KESMOR_BINARY, board, {"swap", "1", "2"}).status, 0);
  const std::filesystem::path table = board / "KESMOR.DAT";
  const std::filesystem::path saved = parent.path() / "KESMOR.DAT";
  // The very file, as a second name: put back, it is what the swap left.
  std::filesystem::create_hard_link(table, saved);

  FaultyFileSystem twin;
  // The undo keeps the bulletin files aside first, KESMOR.DAT last.
  twin.BeforeCall("lstat .BULLET2.CLR.kesmor-kept-4", [&] {
    std::filesystem::remove(table);
    std::filesystem::create_directory(table);
  });
  CapturedOutput output;
  EXPECT_EQ(Undo(board, twin, output), 74) << output.err();
  EXPECT_TRUE(std::filesystem::is_directory(table));
  for (const auto& entry : std::filesystem::directory_iterator(board)) {
    EXPECT_FALSE(entry.path().filename().string().starts_with(".KESMOR.kesmor-journal"))
        << entry.path();
  }
  for (const auto& entry : std::filesystem::directory_iterator(board / kHistoryDirectoryName)) {
    EXPECT_FALSE(entry.is_directory()) << entry.path();
  }

  std::filesystem::remove(table);
  std::filesystem::rename(saved, table);
  const SubcommandEnd again = RunSubcommand(KESMOR_BINARY, board, {"undo"});
  EXPECT_EQ(again.status, 0) << again.errors;
  EXPECT_EQ(again.out, "undid entry 1: swap 1 2\n");
  EXPECT_EQ(SnapshotOf(board), before);
}

}  // namespace
}  // namespace kesmor::testing
