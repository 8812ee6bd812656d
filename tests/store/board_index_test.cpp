#include "store/board_index.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "store/board_directory.h"
#include "support/faulty_file_system.h"
#include "support/headless.h"

namespace kesmor {
namespace {

using testing::FaultyFileSystem;
using testing::TempBoard;

long Listings(const FaultyFileSystem& twin) {
  return std::count(twin.log().begin(), twin.log().end(), "list");
}

// A board whose names lie in lower case among others: each is found in any case from one listing,
// and what the program makes, renames and removes through the board directory's own changes is
// seen by the next lookup without another.
TEST(BoardIndexTest, OneListingServesACommandAndFollowsTheProgramsOwnChanges) {
  TempBoard files;
  files.WriteFile("bullet1.bbs", "one");
  files.WriteFile("bullet2.BBS", "two");
  files.WriteFile("Bullet2.bbs", "two, first in byte order");
  for (int i = 0; i < 30; ++i) files.WriteFile("stray" + std::to_string(i), "");
  FaultyFileSystem twin;
  BoardDirectory board(files.board_path(), twin);
  FileSystem& through = board.files();

  EXPECT_EQ(board.Resolve("BULLET1.BBS"), "bullet1.bbs");
  EXPECT_EQ(board.Resolve("bullet2.bbs"), "Bullet2.bbs");
  EXPECT_EQ(board.Resolve("BULLET3.BBS"), "BULLET3.BBS");
  int fd = -1;
  ASSERT_EQ(board.CreateExclusive("bullet3.bbs", 0644, &fd), 0);
  ASSERT_EQ(through.Close(fd), 0);
  EXPECT_EQ(board.Resolve("BULLET3.BBS"), "bullet3.bbs");
  ASSERT_EQ(board.Rename("bullet1.bbs", "bullet4.bbs"), 0);
  EXPECT_EQ(board.Resolve("BULLET4.BBS"), "bullet4.bbs");
  EXPECT_EQ(board.Resolve("BULLET1.BBS"), "BULLET1.BBS");
  ASSERT_EQ(board.LinkHere(board.handle(), "bullet4.bbs", "bullet5.bbs"), 0);
  EXPECT_EQ(board.Resolve("BULLET5.BBS"), "bullet5.bbs");
  ASSERT_EQ(board.Unlink("Bullet2.bbs"), 0);
  EXPECT_EQ(board.Resolve("BULLET2.BBS"), "bullet2.BBS");
  bool created = false;
  ASSERT_EQ(board.OpenLockFile("lock", 0644, &fd, &created), 0);
  ASSERT_EQ(through.Close(fd), 0);
  EXPECT_EQ(board.Resolve("LOCK"), "lock");
  std::vector<std::string> names;
  ASSERT_EQ(board.Entries(&names), 0);
  // bullet2.BBS, bullet3.bbs to 5 and the lock; bullet1.bbs was found gone and passed over.
  EXPECT_EQ(names.size(), 30u + 5u);
  EXPECT_EQ(Listings(twin), 1);

  board.StartCommand();
  EXPECT_EQ(board.Resolve("BULLET4.BBS"), "bullet4.bbs");
  EXPECT_EQ(Listings(twin), 2);
}

// What another program does while a command runs: the upper-case form and the spelling given are
// asked of the file system at each lookup; another case is the listing's until the next command,
// and an entry of the listing found gone is passed over.
TEST(BoardIndexTest, OtherProgramsEntriesAreSeenLiveByTheirSpellingAndInAnyCaseFromTheNextCommand) {
  TempBoard files;
  files.WriteFile("Notes.txt", "first in byte order");
  files.WriteFile("notes.txt", "second");
  BoardDirectory board(files.board_path());
  EXPECT_EQ(board.Resolve("NOTES.TXT"), "Notes.txt");

  files.RemoveFile("Notes.txt");
  files.WriteFile("news.txt", "made by another program");
  files.WriteFile("BULLET7.BBS", "so was this");
  EXPECT_EQ(board.Resolve("NOTES.TXT"), "notes.txt");
  EXPECT_EQ(board.Resolve("news.txt"), "news.txt");
  EXPECT_EQ(board.Resolve("bullet7.bbs"), "BULLET7.BBS");
  EXPECT_EQ(board.Resolve("NEWS.TXT"), "NEWS.TXT");
  files.RemoveFile("notes.txt");
  EXPECT_EQ(board.Resolve("NOTES.TXT"), "NOTES.TXT");

  board.StartCommand();
  EXPECT_EQ(board.Resolve("NEWS.TXT"), "news.txt");
}

// The twin under the board sees each call made through the board's file system, or through the
// board directory's own changes, once and as made, and a file keeps the file system it was opened
// through when the board is given another.
TEST(BoardIndexTest, EveryCallReachesTheFileSystemGivenOnceAndAsMade) {
  TempBoard files;
  files.WriteFile("a", "bytes");
  FaultyFileSystem first;
  BoardDirectory board(files.board_path(), first);
  EXPECT_EQ(board.Resolve("A"), "a");  // from the command's listing
  FileSystem& through = board.files();
  const int at = board.handle();
  int fd = -1;
  FileStatus status;
  std::vector<std::string> names;
  ASSERT_EQ(board.CreateExclusive("b", 0644, &fd), 0);
  EXPECT_EQ(through.Write(fd, "x", 1), 0);
  EXPECT_EQ(through.Sync(fd), 0);
  EXPECT_EQ(through.Close(fd), 0);
  EXPECT_EQ(through.StatEntry(at, "b", &status), 0);
  EXPECT_EQ(through.ListDirectory(at, "", &names), 0);
  EXPECT_EQ(board.RenameNoReplace("b", "c"), 0);
  EXPECT_EQ(board.Rename("c", "d"), 0);
  EXPECT_EQ(board.LinkHere(at, "d", "e"), 0);
  EXPECT_EQ(board.Unlink("e"), 0);
  EXPECT_EQ(through.SyncDirectory(at, ""), 0);
  ASSERT_EQ(through.OpenRead(at, "a", false, &fd), 0);
  EXPECT_EQ(first.log(), (std::vector<std::string>{
                             "lstat A", "lstat A", "list", "lstat a",  // the lookup of A
                             "create b", "write", "sync", "close", "lstat b", "list", "keep b c",
                             "rename c d", "link d e", "unlink e", "syncdir", "open a"}));

  OpenFile opened(through, fd);
  FaultyFileSystem second;
  board.set_files(second);
  EXPECT_EQ(opened.Close(), 0);
  EXPECT_EQ(first.log().back(), "close");
  EXPECT_EQ(board.Resolve("D"), "d");
  // The rename entered d in the listing, which the board keeps for the command.
  EXPECT_EQ(second.log(), (std::vector<std::string>{"lstat D", "lstat D", "lstat d"}));
}

// A listing that fails is held by no one: the lookup fails, and the next one lists again.
TEST(BoardIndexTest, AFailedListingIsNotKept) {
  TempBoard files;
  files.WriteFile("news.txt", "");
  FaultyFileSystem twin;
  BoardDirectory board(files.board_path(), twin);
  twin.FailCall(3, EIO);  // lstat NEWS.TXT, lstat NEWS.TXT, list
  int error = 0;
  board.Resolve("NEWS.TXT", &error);
  EXPECT_EQ(error, EIO);
  EXPECT_EQ(board.Resolve("NEWS.TXT", &error), "news.txt");
  EXPECT_EQ(error, 0);
  EXPECT_EQ(Listings(twin), 2);
}

}  // namespace
}  // namespace kesmor
