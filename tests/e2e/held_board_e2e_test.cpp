// The real program in tmux on a board whose path a neighbour changes while it waits at the main
// screen: the directory renamed and a link to another directory put under its old name, or the
// directory removed. The program works on the directory it opened, or writes nothing at all.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "support/demo_in_tmux.h"

namespace kesmor::testing {
namespace {

const std::string kDots(30, '.');

// The board's lock file may stay between runs; it is the program's own and no board file.
std::set<std::string> NamesBut(const std::filesystem::path& directory) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    const std::string name = entry.path().filename().string();
    if (name != ".KESMOR.kesmor-lock" && name != ".KESMOR.kesmor-history") names.insert(name);
  }
  return names;
}

// The demo board's KESMOR.DAT with slot 1 free.
std::string DemoTableWithoutSlotOne() {
  std::string bytes;
  const char* slots[20] = {nullptr,
                           "House rules                   ",
                           nullptr,
                           "Local events this month       ",
                           "Door games guide              ",
                           nullptr,
                           "File areas and uploads        ",
                           "Sysop contact hours           "};
  for (const char* slot : slots) bytes += (slot != nullptr ? slot : kDots) + "\r\n";
  return bytes;
}

// A copy of the demo board in `board`, the program started in it, and beside it `private`, a
// directory of the same user with a table and a bulletin of its own.
class NeighbouredBoardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
    std::filesystem::create_directory(board_);
    CopyBoard(KESMOR_DEMO_DIR, board_.string());
    std::filesystem::create_directory(private_);
    std::ofstream(private_ / "KESMOR.DAT", std::ios::binary) << "private table\r\n";
    std::ofstream(private_ / "BULLET1.BBS", std::ios::binary) << "private bulletin\r\n";
    private_files_ = FilesOf(private_);
    TmuxOptions options;
    options.directory = board_;
    session_.emplace(KESMOR_BINARY, options);
    ASSERT_TRUE(session_->WaitForText("OPTIONS:", std::chrono::seconds(60)));
  }

  TmuxSession& session() { return *session_; }
  void TypeLine(std::string_view text) {
    session_->SendText(text);
    session_->SendKey("Enter");
  }

  TempDirectory parent_;
  std::filesystem::path board_ = parent_.path() / "board";
  std::filesystem::path renamed_ = parent_.path() / "board.old";
  std::filesystem::path private_ = parent_.path() / "private";
  std::map<std::string, std::string> private_files_;
  std::optional<TmuxSession> session_;
};

TEST_F(NeighbouredBoardTest, RenamedAndLinkedAwayTheMenusDeleteAndExitStayInTheRenamedDirectory) {
  std::filesystem::rename(board_, renamed_);
  std::filesystem::create_directory_symlink("private", board_);

  session().SendKey("C");
  session().SendKey("d");
  ASSERT_TRUE(session().WaitForText("Enter the bulletin number:"));
  TypeLine("1");
  ASSERT_TRUE(session().WaitForRow(18, "Are you sure? Y/N" + std::string(63, ' ')));
  session().SendKey("y");
  ASSERT_TRUE(session().WaitForText(" 1) " + kDots));
  session().SendKey("x");
  ASSERT_TRUE(session().WaitForText("Do yo want to update the menu files? Y/N"));
  session().SendKey("y");
  ASSERT_EQ(session().WaitForExit(), 0) << session().Capture();

  EXPECT_EQ(FilesOf(private_), private_files_);
  EXPECT_EQ(NamesBut(renamed_),
            (std::set<std::string>{"BULLET2.BBS", "BULLET2.CLR", "BULLET4.BBS", "BULLET4.CLR",
                                   "BULLET5.BBS", "BULLET5.CLR", "BULLET7.BBS", "BULLET7.CLR",
                                   "BULLET8.BBS", "BULLET8.CLR", "BULLETIN.BBS", "BULLETIN.CLR",
                                   "KESMOR.CFG", "KESMOR.DAT"}));
  EXPECT_EQ(ReadBytes(renamed_ / "KESMOR.DAT"), DemoTableWithoutSlotOne());
  // The exit's menus, written after the delete.
  EXPECT_NE(ReadBytes(renamed_ / "BULLETIN.BBS").find(" 1) " + kDots), std::string::npos);
  EXPECT_EQ(ReadBytes(renamed_ / "BULLET2.BBS"), DemoFile("BULLET2.BBS"));
}

// Every entry of the board, the program's hidden ones included, moved out to `moved`, and the
// directory removed; then the keys of a command that would write.
struct RemovedCase {
  const char* name;
  std::vector<std::string> keys;
};

class RemovedBoardTest : public NeighbouredBoardTest,
                         public ::testing::WithParamInterface<RemovedCase> {};

TEST_P(RemovedBoardTest, TheCommandEndsWithPathNotFoundAndASayingLineAndWritesNothing) {
  const std::filesystem::path moved = parent_.path() / "moved";
  std::filesystem::create_directory(moved);
  for (const auto& entry : std::filesystem::directory_iterator(board_)) {
    std::filesystem::rename(entry.path(), moved / entry.path().filename());
  }
  std::filesystem::remove(board_);
  const auto moved_files = FilesOf(moved);

  for (const std::string& key : GetParam().keys) {
    if (key == "Enter") {
      session().SendKey("Enter");
    } else {
      session().SendText(key);
    }
  }
  ASSERT_EQ(session().WaitForExit(), 3) << session().Capture();
  EXPECT_EQ(session().Row(1), "Runtime error 003 at 0140:0100." + std::string(49, ' '));
  const std::string saying =
      "The board directory " + board_.string() + " has been removed: nothing more is written.";
  // The line is longer than the pane is wide: the rows are joined as the terminal wrapped it.
  std::string screen = session().Capture();
  std::erase(screen, '\n');
  EXPECT_NE(screen.find(saying), std::string::npos) << session().Capture();
  EXPECT_EQ(FilesOf(moved), moved_files);
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(board_)));
  EXPECT_EQ(NamesBut(parent_.path()), (std::set<std::string>{"moved", "private"}));
  EXPECT_EQ(FilesOf(private_), private_files_);
}

INSTANTIATE_TEST_SUITE_P(Commands, RemovedBoardTest,
                         ::testing::Values(RemovedCase{"CreateMenus", {"C"}},
                                           RemovedCase{"Swap", {"S", "1", "Enter", "2", "Enter"}},
                                           RemovedCase{"DeleteConfirmed", {"D", "1", "Enter", "Y"}},
                                           RemovedCase{"Exit", {"X"}}),
                         [](const ::testing::TestParamInfo<RemovedCase>& param) {
                           return std::string(param.param.name);
                         });

}  // namespace
}  // namespace kesmor::testing
