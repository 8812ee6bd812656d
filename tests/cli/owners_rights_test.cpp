// Root at work on a board directory that another user owns: the board is worked with that user's
// rights, so nothing only root may read reaches a board file and every file made is the owner's;
// a source the operator names by an absolute path is read with root's own rights.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/headless.h"
#include "support/subcommand_run.h"

namespace kesmor::testing {
namespace {

constexpr uid_t kOwner = 65534;
constexpr char kSecret[] = "root-only line one\r\nroot-only line two\r\nthree\r\nfour\r\nfive\r\n";

struct Owned {
  uid_t owner;
  mode_t mode;
};

Owned OwnerOf(const std::filesystem::path& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return {static_cast<uid_t>(-1), 0};
  return {info.st_uid, info.st_mode & 07777};
}

// A board of slots 1 and 2 with ANSI files, every file and the directory itself the owner's, and a
// file of root's beside it that root alone may read.
class OwnersBoard {
 public:
  OwnersBoard() {
    board_.WriteFile("KESMOR.CFG", "Yes\r\nNo\r\nOwned\r\n0;33;44;\r\n0;30;47;\r\n");
    std::string table;
    for (int n = 1; n <= 20; ++n) {
      std::string line = n <= 2 ? "Bulletin " + std::to_string(n) : "";
      line.resize(30, n <= 2 ? ' ' : '.');
      table += line + "\r\n";
    }
    board_.WriteFile("KESMOR.DAT", table);
    for (int n = 1; n <= 2; ++n) {
      board_.WriteFile("BULLET" + std::to_string(n) + ".BBS", "plain " + std::to_string(n));
      board_.WriteFile("BULLET" + std::to_string(n) + ".CLR", "ansi " + std::to_string(n));
    }
    for (const auto& entry : std::filesystem::directory_iterator(board_.board_path())) {
      EXPECT_EQ(::lchown(entry.path().c_str(), kOwner, kOwner), 0);
    }
    EXPECT_EQ(::chown(board_.board_path().c_str(), kOwner, kOwner), 0);
    secret_ = secrets_.path() / "secret";
    const int fd = ::open(secret_.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(::write(fd, kSecret, sizeof kSecret - 1), static_cast<ssize_t>(sizeof kSecret - 1));
    ::close(fd);
    EXPECT_EQ(::chmod(secrets_.path().c_str(), 0755), 0);
  }

  // The owner's link under a board name, to the root-only file.
  void LinkToSecret(const std::string& name) {
    const std::filesystem::path link = board_.board_path() / name;
    std::filesystem::remove(link);
    std::filesystem::create_symlink(secret_, link);
    EXPECT_EQ(::lchown(link.c_str(), kOwner, kOwner), 0);
  }

  // No file of the board holds a byte sequence of the secret's.
  void ExpectNoSecretInTheBoard() {
    for (const auto& [name, bytes] : board_.Files()) {
      if (std::filesystem::is_symlink(board_.board_path() / name)) continue;
      EXPECT_EQ(bytes.find("root-only"), std::string::npos) << name;
      EXPECT_EQ(bytes.find("three"), std::string::npos) << name;
    }
  }

  const TempBoard& board() const { return board_; }
  const std::filesystem::path& secret() const { return secret_; }

 private:
  TempBoard board_;
  TempDirectory secrets_;
  std::filesystem::path secret_;
};

class OwnersBoardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to work on another user's board";
  }
};

TEST_F(OwnersBoardTest, TheOwnersLinkToARootOnlyFileIsReadWithTheOwnersRights) {
  for (const char* name : {"KESMOR.DAT", "KESMOR.CFG"}) {
    for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
             {"menus"}, {"swap", "1", "2", "--menus"}, {"list"}}) {
      SCOPED_TRACE(std::string(name) + " " + arguments[0]);
      OwnersBoard owners;
      owners.LinkToSecret(name);
      const SubcommandEnd run =
          RunSubcommand(KESMOR_BINARY, owners.board().board_path(), arguments);
      EXPECT_NE(run.status, 0) << run.errors;
      EXPECT_EQ(run.out.find("root-only"), std::string::npos);
      EXPECT_EQ(run.out.find("three"), std::string::npos);
      owners.ExpectNoSecretInTheBoard();
      EXPECT_FALSE(owners.board().FileExists("BULLETIN.BBS"));
      EXPECT_EQ(OwnerOf(owners.secret()).owner, 0u);
      EXPECT_EQ(OwnerOf(owners.secret()).mode, 0600u);
    }
  }
}

TEST_F(OwnersBoardTest, FilesMadeBelongToTheOwnerAndTheOperatorsSourceIsReadAsRoot) {
  OwnersBoard owners;
  const TempBoard& board_ = owners.board();
  const mode_t umask_before = ::umask(022);
  const SubcommandEnd add =
      RunSubcommand(KESMOR_BINARY, board_.board_path(),
                    {"add", "5", "From root", owners.secret().string(), "--menus"});
  ::umask(umask_before);
  ASSERT_EQ(add.status, 0) << add.errors;
  // The bulletin's header line (a form feed), then the operator's file.
  EXPECT_EQ(board_.ReadFile("BULLET5.BBS"), std::string("\x0c\r\n") + kSecret);
  for (const char* name :
       {"BULLET5.BBS", "BULLET5.CLR", "KESMOR.DAT", "BULLETIN.BBS", "BULLETIN.CLR"}) {
    EXPECT_EQ(OwnerOf(board_.board_path() / name).owner, kOwner) << name;
  }
  // New files get the mode any new file gets; the owner's own KESMOR.DAT keeps its mode.
  EXPECT_EQ(OwnerOf(board_.board_path() / "BULLET5.BBS").mode, 0644u);
  for (const std::string& name : board_.FileNames()) {
    EXPECT_NE(name.front(), '.') << name << " left behind";
  }
}

// A relative name at the keys, or without -C, is the board's: read with the owner's rights.
TEST_F(OwnersBoardTest, ARelativeSourceIsTheBoardsAndReadWithTheOwnersRights) {
  OwnersBoard owners;
  const TempBoard& board_ = owners.board();
  owners.LinkToSecret("NEWS.TXT");
  const auto before = board_.Files();
  const SubcommandEnd add =
      RunSubcommand(KESMOR_BINARY, board_.board_path(), {"add", "5", "News", "NEWS.TXT"});
  EXPECT_EQ(add.status, 66) << add.errors;
  EXPECT_EQ(add.errors, "kesmor: cannot read the plain file NEWS.TXT\n");
  EXPECT_EQ(board_.Files(), before);
}

// In a sticky directory open to all, another user's files planted under the board's names pass on
// neither their owner nor their mode to the files that replace them.
TEST_F(OwnersBoardTest, FilesPlantedUnderBoardNamesInAStickyBoardPassOnNothing) {
  TempBoard board;
  board.WriteFile("KESMOR.CFG", "No\r\nNo\r\nSticky\r\n0;33;44;\r\n0;30;47;\r\n");
  std::string table;
  for (int n = 1; n <= 20; ++n) table += std::string(30, '.') + "\r\n";
  board.WriteFile("KESMOR.DAT", table);
  board.WriteFile("NEWS.TXT", "news\r\n");
  ASSERT_EQ(::chmod(board.board_path().c_str(), 01777), 0);
  for (const char* name : {"BULLET5.BBS", "BULLETIN.BBS"}) {
    board.WriteFile(name, "planted");
    const std::filesystem::path path = board.board_path() / name;
    ASSERT_EQ(::chown(path.c_str(), kOwner, kOwner), 0);
    ASSERT_EQ(::chmod(path.c_str(), 0666), 0);
  }
  const mode_t umask_before = ::umask(022);
  const SubcommandEnd add =
      RunSubcommand(KESMOR_BINARY, board.board_path(), {"add", "5", "News", "NEWS.TXT", "--menus"});
  ::umask(umask_before);
  ASSERT_EQ(add.status, 0) << add.errors;
  EXPECT_EQ(board.ReadFile("BULLET5.BBS"), "\x0c\r\nnews\r\n");
  for (const char* name : {"BULLET5.BBS", "BULLETIN.BBS", "KESMOR.DAT"}) {
    EXPECT_EQ(OwnerOf(board.board_path() / name).owner, 0u) << name;
    EXPECT_EQ(OwnerOf(board.board_path() / name).mode, 0644u) << name;
  }
}

}  // namespace
}  // namespace kesmor::testing
