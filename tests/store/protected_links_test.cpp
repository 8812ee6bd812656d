// Symlinks in directories others may write are followed only as Linux's protected-symlinks rule
// would: a link owned by the running user or by the directory's owner. Run as root (CI is root):
// root would otherwise read any file another user links to.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "store/board_work.h"
#include "support/faulty_file_system.h"
#include "support/headless.h"

namespace kesmor {
namespace {

using testing::HeadlessMachine;
using testing::TempDirectory;

constexpr uid_t kNobody = 65534;
const char kConfig[] = "N\r\nN\r\nTitle\r\n\r\n\r\n";
const char kSecret[] = "root's own secret, line one\r\nline two\r\nSECRET TITLE\r\n";

// A root-only file outside the board.
std::filesystem::path MakeSecret(const TempDirectory& outside) {
  const std::filesystem::path secret = outside.path() / "secret";
  { std::ofstream(secret, std::ios::binary) << kSecret; }
  ::chmod(secret.c_str(), 0600);
  return secret;
}

void LinkAs(const std::filesystem::path& target, const std::filesystem::path& link, uid_t owner) {
  std::filesystem::create_symlink(target, link);
  ASSERT_EQ(::lchown(link.c_str(), owner, owner), 0);
}

// True when no file below the directory holds any part of the secret.
bool HoldsNoSecret(const std::filesystem::path& directory) {
  for (const auto& entry : std::filesystem::recursive_directory_iterator(directory)) {
    if (!std::filesystem::is_regular_file(entry.symlink_status())) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    if (bytes.find("secret") != std::string::npos || bytes.find("SECRET") != std::string::npos ||
        bytes.find("line two") != std::string::npos) {
      return false;
    }
  }
  return true;
}

TEST(ProtectedLinksTest, AnotherUsersLinkAsTheTableOrTheSettingsStopsTheStartAtItsOpen) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to make another user's symlink";
  for (const mode_t mode : {01777, 0777}) {
    for (const auto& [name, report] :
         {std::pair{"KESMOR.CFG", "Runtime error 005 at 0120:0100.\r\n"},
          std::pair{"KESMOR.DAT", "Runtime error 005 at 0110:0100.\r\n"}}) {
      SCOPED_TRACE(std::string(name) + " in a directory of mode " + std::to_string(mode));
      TempDirectory outside;
      const std::filesystem::path secret = MakeSecret(outside);
      HeadlessMachine machine;
      machine.WriteFile("KESMOR.CFG", kConfig);
      machine.WriteFile("KESMOR.DAT", testing::DataFileOf({"First"}));
      machine.RemoveFile(name);
      LinkAs(secret, machine.board_path() / name, kNobody);
      ASSERT_EQ(::chmod(machine.board_path().c_str(), mode), 0);
      machine.keyboard().Type("X");
      const ProgramEnd end = machine.Run();
      EXPECT_EQ(end.status, 5);
      EXPECT_EQ(end.report, report);
      EXPECT_TRUE(std::filesystem::is_symlink(machine.board_path() / name));
      EXPECT_TRUE(HoldsNoSecret(machine.board_path()));
    }
  }
}

// Links that this user made, or that the board directory's owner made, are followed.
TEST(ProtectedLinksTest, ALinkByThisUserOrByTheBoardsOwnerIsFollowed) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to make another user's symlink";
  for (const bool board_owner : {false, true}) {
    SCOPED_TRACE(board_owner ? "the board's owner" : "this user");
    TempDirectory outside;
    // Open to the board's owner too, whose rights root works the board with.
    ASSERT_EQ(::chmod(outside.path().c_str(), 0755), 0);
    const std::filesystem::path table = outside.path() / "table";
    { std::ofstream(table, std::ios::binary) << testing::DataFileOf({"Linked table"}); }
    HeadlessMachine machine;
    machine.WriteFile("KESMOR.CFG", kConfig);
    LinkAs(table, machine.board_path() / "KESMOR.DAT", board_owner ? kNobody : ::geteuid());
    if (board_owner) {
      ASSERT_EQ(::chown(machine.board_path().c_str(), kNobody, kNobody), 0);
    }
    ASSERT_EQ(::chmod(machine.board_path().c_str(), 01777), 0);
    machine.keyboard().Inspect(
        [&] { EXPECT_EQ(machine.screen().RowText(4).substr(0, 20), "    1) Linked table "); });
    machine.keyboard().Type("X");
    const ProgramEnd end = machine.Run();
    EXPECT_EQ(end.status, 0) << end.report;
  }
}

// A file the operator names may be anywhere: a link on the way to it is followed only as the rule
// allows in a directory others may write (sticky, or writable by group or others).
TEST(ProtectedLinksTest, ANamedSourceThroughAnotherUsersLinkInASharedDirectoryIsRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to make another user's symlink";
  struct Case {
    std::string name;
    mode_t mode;  // of the directory holding the link
    uid_t directory_owner;
    uid_t link_owner;
    bool through_directory;  // the link is a directory on the way, not the file itself
    bool followed;
  };
  const uid_t me = ::geteuid();
  const std::vector<Case> cases = {
      {"sticky, another user's link", 01777, me, kNobody, false, false},
      {"world-writable, another user's link", 0777, me, kNobody, false, false},
      {"group-writable, another user's link", 0775, me, kNobody, false, false},
      {"sticky, a link to a directory on the way", 01777, me, kNobody, true, false},
      {"sticky, this user's link", 01777, me, me, false, true},
      {"sticky, the directory owner's link", 01777, kNobody, kNobody, false, true},
      {"not shared, another user's link", 0755, me, kNobody, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDirectory outside;
    const std::filesystem::path secret = MakeSecret(outside);
    TempDirectory shared;
    std::filesystem::path named;
    if (c.through_directory) {
      LinkAs(outside.path(), shared.path() / "sub", c.link_owner);
      named = shared.path() / "sub" / "secret";
    } else {
      LinkAs(secret, shared.path() / "NEWS.TXT", c.link_owner);
      named = shared.path() / "NEWS.TXT";
    }
    ASSERT_EQ(::chown(shared.path().c_str(), c.directory_owner, c.directory_owner), 0);
    ASSERT_EQ(::chmod(shared.path().c_str(), c.mode), 0);

    testing::TempBoard files;
    BoardDirectory board(files.board_path());
    BoardWork work(board);
    EXPECT_EQ(board.CanRead(named.string()), c.followed);
    work.BeginUnit();
    EXPECT_EQ(work.Install("BULLET9.BBS", {named.string()}),
              c.followed ? WorkOutcome::kDone : WorkOutcome::kFailed);
    EXPECT_EQ(HoldsNoSecret(files.board_path()), !c.followed);
    EXPECT_EQ(work.RollBackUnit().error, 0);
  }
}

// The board directory an operator names through a link of this user's in a directory the group
// may write: another member swapping in a link of their own between the owner's check and the
// link's read gets no say in where the board is.
TEST(ProtectedLinksTest, ABoardLinkSwappedForAnotherUsersDuringTheWalkIsNeverFollowed) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to make another user's symlink";
  TempDirectory parent;
  const std::filesystem::path real = parent.path() / "real";
  const std::filesystem::path elsewhere = parent.path() / "private";
  const std::filesystem::path shared = parent.path() / "shared";
  for (const auto& directory : {real, elsewhere, shared})
    std::filesystem::create_directory(directory);
  ASSERT_EQ(::chmod(shared.c_str(), 0775), 0);
  LinkAs(real, shared / "board", ::geteuid());

  testing::FaultyFileSystem files;
  // Right after the link under the name was looked at, before the walk goes on from it.
  files.BeforeCall("lstat ", [&] {
    std::filesystem::remove(shared / "board");
    LinkAs(elsewhere, shared / "board", kNobody);
  });
  BoardDirectory board;
  std::filesystem::path refused;
  const int error = BoardDirectory::Open(shared / "board", &board, &refused, files);

  ASSERT_TRUE(std::filesystem::is_symlink(shared / "board"));  // the swap was made
  struct stat opened {};
  struct stat other {};
  ASSERT_EQ(::stat(elsewhere.c_str(), &other), 0);
  if (error == 0) {
    ASSERT_EQ(::fstat(board.handle(), &opened), 0);
    EXPECT_FALSE(opened.st_ino == other.st_ino && opened.st_dev == other.st_dev);
  } else {
    EXPECT_EQ(error, EACCES);
  }
}

// The same for a named source: the directory link on its way is checked and followed as one, so a
// root-only file behind a link swapped in meanwhile is never read into the board.
TEST(ProtectedLinksTest, ASourcesDirectoryLinkSwappedAfterItsCheckIsNeverFollowed) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to make another user's symlink";
  TempDirectory parent;
  const std::filesystem::path news = parent.path() / "news";
  const std::filesystem::path secrets = parent.path() / "secrets";
  const std::filesystem::path shared = parent.path() / "shared";
  for (const auto& directory : {news, secrets, shared}) {
    std::filesystem::create_directory(directory);
  }
  ASSERT_EQ(::chmod(shared.c_str(), 0775), 0);
  { std::ofstream(news / "TODAY.TXT", std::ios::binary) << "news"; }
  { std::ofstream(secrets / "TODAY.TXT", std::ios::binary) << "secret"; }
  LinkAs(news, shared / "dir", ::geteuid());

  HeadlessMachine machine;
  testing::FaultyFileSystem files;
  // After the walk passed the link, just before the file itself is looked at.
  files.BeforeCall("lstat TODAY.TXT", [&] {
    std::filesystem::remove(shared / "dir");
    LinkAs(secrets, shared / "dir", kNobody);
  });
  BoardDirectory& board = machine.program().session.board;
  board.set_files(files);
  OpenFile opened;
  FileStatus status;
  const int error = board.OpenForReading(shared / "dir" / "TODAY.TXT", &opened, &status);
  board.set_files(PosixFiles());
  ASSERT_TRUE(std::filesystem::is_symlink(shared / "dir"));  // the swap was made
  ASSERT_EQ(error, 0);
  char bytes[16] = {};
  EXPECT_EQ(::read(opened.fd(), bytes, sizeof bytes), 4);
  EXPECT_EQ(std::string(bytes), "news");
}

}  // namespace
}  // namespace kesmor
