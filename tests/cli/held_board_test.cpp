// A subcommand's board directory is the one -C led to when it started: renamed and replaced by a
// link to another directory while a copy runs, or removed while the table is read, it redirects
// nothing. And -C itself is walked under the protected-symlinks rule: another user's link in a
// directory others may write is refused before anything is read.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/headless.h"
#include "support/read_gate.h"
#include "support/subcommand_run.h"
#include "support/tmux_board.h"

namespace kesmor::testing {
namespace {

constexpr uid_t kNobody = 65534;
const std::string kDots(30, '.');

std::string Bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Every entry below the directory with its bytes (a directory or link by its kind alone).
std::map<std::string, std::string> Tree(const std::filesystem::path& directory) {
  std::map<std::string, std::string> tree;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(directory)) {
    const std::string name = entry.path().lexically_relative(directory).string();
    if (entry.is_symlink()) {
      tree[name] = "link to " + std::filesystem::read_symlink(entry.path()).string();
    } else if (entry.is_directory()) {
      tree[name] = "directory";
    } else {
      tree[name] = Bytes(entry.path());
    }
  }
  return tree;
}

// A copy of the demo board in `board`, and beside it `private`, a directory of the same user with
// a table and a bulletin of its own.
class NeighbouredBoard {
 public:
  NeighbouredBoard() {
    std::filesystem::create_directory(board_);
    CopyBoard(KESMOR_DEMO_DIR, board_.string());
    std::filesystem::create_directory(private_);
    std::ofstream(private_ / "KESMOR.DAT", std::ios::binary) << "private table\r\n";
    std::ofstream(private_ / "BULLET1.BBS", std::ios::binary) << "private bulletin\r\n";
  }
  const std::filesystem::path& parent() const { return parent_.path(); }
  const std::filesystem::path& board() const { return board_; }
  const std::filesystem::path& renamed() const { return renamed_; }
  const std::filesystem::path& private_directory() const { return private_; }

  // What a group member can do with a directory they may write: the board moved aside and a
  // link to `private` put under its name.
  void RedirectToPrivate() const {
    std::filesystem::rename(board_, renamed_);
    std::filesystem::create_directory_symlink("private", board_);
  }

 private:
  TempDirectory parent_;
  std::filesystem::path board_ = parent_.path() / "board";
  std::filesystem::path renamed_ = parent_.path() / "board.old";
  std::filesystem::path private_ = parent_.path() / "private";
};

TEST(HeldBoardTest, AnAddWhoseBoardIsRenamedAndLinkedAwayMidCopyLandsInTheRenamedDirectory) {
  if (!ReadGate::Available()) GTEST_SKIP() << "a read gate needs CAP_SYS_ADMIN";
  NeighbouredBoard board;
  TempDirectory outside;
  const std::filesystem::path big = outside.path() / "BIG.TXT";
  { std::ofstream(big, std::ios::binary) << "big\r\n"; }
  const std::uintmax_t size = std::uintmax_t{24} << 20;
  std::filesystem::resize_file(big, size);
  const auto private_before = Tree(board.private_directory());
  ReadGate gate(big);

  RunningSubcommand run(KESMOR_BINARY, board.parent(),
                        {"-C", "board", "add", "3", "Big one", big.string()});
  ASSERT_TRUE(gate.WaitForReader());
  board.RedirectToPrivate();
  gate.Open();
  const SubcommandEnd end = run.Wait();

  EXPECT_EQ(end.status, 0) << end.errors;
  EXPECT_EQ(end.errors, "");
  EXPECT_EQ(end.out, "");
  EXPECT_EQ(Tree(board.private_directory()), private_before);
  EXPECT_EQ(std::filesystem::file_size(board.renamed() / "BULLET3.BBS"), size + 3);
  EXPECT_EQ(std::filesystem::file_size(board.renamed() / "BULLET3.CLR"), size + 22);
  const std::string table = Bytes(board.renamed() / "KESMOR.DAT");
  EXPECT_EQ(table.substr(64, 32), "Big one                       \r\n");
  // Nothing of the program's own is left beside the bulletin.
  for (const auto& entry : std::filesystem::directory_iterator(board.renamed())) {
    const std::string name = entry.path().filename().string();
    EXPECT_TRUE(name[0] != '.' || name == ".KESMOR.kesmor-lock" || name == ".KESMOR.kesmor-history")
        << name;
  }
}

TEST(HeldBoardTest, ADeleteWhoseBoardIsRemovedWhileItReadsTheTableSaysSoAndWritesNothing) {
  if (!ReadGate::Available()) GTEST_SKIP() << "a read gate needs CAP_SYS_ADMIN";
  NeighbouredBoard board;
  // Read before the gate holds the table: the gate holds this process's reads as well.
  auto before = Tree(board.board());
  ReadGate gate(board.board() / "KESMOR.DAT");

  RunningSubcommand run(KESMOR_BINARY, board.parent(), {"-C", "board", "delete", "1"});
  ASSERT_TRUE(gate.WaitForReader());
  // Every entry out, the lock file and the table being read included, then the directory gone.
  const std::filesystem::path moved = board.parent() / "moved";
  std::filesystem::create_directory(moved);
  for (const auto& entry : std::filesystem::directory_iterator(board.board())) {
    std::filesystem::rename(entry.path(), moved / entry.path().filename());
  }
  std::filesystem::remove(board.board());
  gate.Open();
  const SubcommandEnd end = run.Wait();

  EXPECT_EQ(end.status, 3);
  EXPECT_EQ(end.errors,
            "Runtime error 003 at 0140:0100.\n"
            "The board directory board has been removed: nothing more is written.\n");
  EXPECT_EQ(end.out, "");
  auto after = Tree(moved);
  // The lock file is the run's own, whatever it holds.
  after.erase(".KESMOR.kesmor-lock");
  before.erase(".KESMOR.kesmor-lock");
  after.erase(".KESMOR.kesmor-history");
  before.erase(".KESMOR.kesmor-history");
  EXPECT_EQ(after, before);
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(board.parent())) {
    names.insert(entry.path().filename().string());
  }
  EXPECT_EQ(names, (std::set<std::string>{"moved", "private"}));
}

// -C through a symlink: refused only when another user made it in a directory others may write.
struct LinkCase {
  const char* name;
  mode_t directory_mode;
  uid_t link_owner;
  bool refused;
};

class BoardLinkTest : public ::testing::TestWithParam<LinkCase> {};

TEST_P(BoardLinkTest, IsFollowedOnlyAsTheProtectedSymlinksRuleAllows) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to make another user's symlink";
  const LinkCase& c = GetParam();
  TempDirectory parent;
  const std::filesystem::path real = parent.path() / "real";
  const std::filesystem::path shared = parent.path() / "shared";
  std::filesystem::create_directory(real);
  CopyBoard(KESMOR_DEMO_DIR, real.string());
  std::filesystem::create_directory(shared);
  ASSERT_EQ(::chmod(shared.c_str(), c.directory_mode), 0);
  std::filesystem::create_directory_symlink(real, shared / "board");
  ASSERT_EQ(::lchown((shared / "board").c_str(), c.link_owner, c.link_owner), 0);
  const auto before = Tree(parent.path());

  for (const std::vector<std::string>& command :
       {std::vector<std::string>{"-C", "shared/board", "list"},
        std::vector<std::string>{"-C", "shared/board", "delete", "1"}}) {
    SCOPED_TRACE(command[2]);
    const SubcommandEnd end = RunSubcommand(KESMOR_BINARY, parent.path(), command);
    if (c.refused) {
      EXPECT_EQ(end.status, 65);
      EXPECT_EQ(end.errors,
                "kesmor: the board directory shared/board is reached through shared/board, a "
                "symlink another user made in a directory others may write: not followed\n");
      EXPECT_EQ(end.out, "");
      EXPECT_EQ(Tree(parent.path()), before);
    } else {
      EXPECT_EQ(end.status, 0) << end.errors;
      EXPECT_EQ(end.errors, "");
      if (command[2] == "list") {
        EXPECT_EQ(end.out.substr(0, end.out.find('\n')),
                  "1\tused\t97\t130\tWelcome to Harbourlight");
      } else {
        EXPECT_FALSE(std::filesystem::exists(real / "BULLET1.BBS"));
        EXPECT_EQ(Bytes(real / "KESMOR.DAT").substr(0, 32), kDots + "\r\n");
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Owners, BoardLinkTest,
    ::testing::Values(LinkCase{"AnotherUsersInAStickyDirectory", 01777, kNobody, true},
                      LinkCase{"AnotherUsersInAGroupWritableDirectory", 0775, kNobody, true},
                      LinkCase{"OwnInAStickyDirectory", 01777, 0, false},
                      LinkCase{"AnotherUsersInADirectoryOnlyItsOwnerWrites", 0755, kNobody, false}),
    [](const ::testing::TestParamInfo<LinkCase>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace kesmor::testing
