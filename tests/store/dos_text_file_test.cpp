#include "store/dos_text_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "store/board_work.h"
#include "support/faulty_file_system.h"
#include "support/headless.h"
#include "support/non_regular_files.h"

namespace kesmor {
namespace {

using testing::FaultyFileSystem;
using testing::HeadlessMachine;
using testing::TempBoard;
using testing::TempDirectory;

// Every line ReadLine gives (at most `max` bytes each) until the data ends.
std::vector<std::string> ReadLines(const BoardDirectory& board, std::string_view name,
                                   std::size_t max, int count) {
  DosTextFile file;
  EXPECT_EQ(file.OpenRead(board, name), 0);
  std::vector<std::string> lines;
  for (int i = 0; i < count; ++i) {
    std::string line;
    EXPECT_EQ(file.ReadLine(max, &line), 0);
    lines.push_back(line);
  }
  return lines;
}

TEST(BoardDirectoryTest, ResolvesNamesTheWayDosDoes) {
  HeadlessMachine machine;
  machine.WriteFile("bullet3.bbs", "x");
  std::filesystem::create_directory(machine.board_path() / "Files");
  machine.WriteFile("Files/News.txt", "y");
  const BoardDirectory& board = machine.program().session.board;
  // Names resolve relative to the board directory held open; an absolute one stays absolute.
  const std::filesystem::path root;
  const std::filesystem::path& absolute = machine.board_path();
  // An existing file matches whatever the case; a new one keeps the spelling given.
  EXPECT_EQ(board.Resolve("BULLET3.BBS"), root / "bullet3.bbs");
  EXPECT_EQ(board.Resolve("BULLET4.BBS"), root / "BULLET4.BBS");
  EXPECT_EQ(board.Resolve("files\\NEWS.TXT"), root / "Files" / "News.txt");
  EXPECT_EQ(board.Resolve("FILES/new.txt"), root / "Files" / "new.txt");
  EXPECT_EQ(board.Resolve((absolute / "files" / "NEWS.TXT").string()),
            absolute / "Files" / "News.txt");
}

// Of names that differ only in case, the DOS upper-case form is the file, then the spelling
// given, then the first in byte order. A held name stays the file it names while it is away.
TEST(BoardDirectoryTest, UpperCaseFormWinsAndAHeldNameKeepsItsFile) {
  HeadlessMachine machine;
  for (const char* name :
       {"BULLET3.BBS", "bullet3.bbs", "news.txt", "News.txt", "tfile", "Tfile"}) {
    machine.WriteFile(name, name);
  }
  BoardDirectory& board = machine.program().session.board;
  const std::filesystem::path root;  // names are relative to the board directory
  EXPECT_EQ(board.Resolve("BULLET3.BBS"), root / "BULLET3.BBS");
  EXPECT_EQ(board.Resolve("bullet3.bbs"), root / "BULLET3.BBS");
  EXPECT_EQ(board.Resolve("news.txt"), root / "news.txt");
  EXPECT_EQ(board.Resolve("NEWS.TXT"), root / "News.txt");
  EXPECT_EQ(board.Resolve("TFILE"), root / "Tfile");

  board.Hold(root / "BULLET3.BBS");
  machine.RemoveFile("BULLET3.BBS");
  EXPECT_EQ(board.Resolve("BULLET3.BBS"), root / "BULLET3.BBS");
  EXPECT_EQ(board.Resolve("Bullet3.Bbs"), root / "BULLET3.BBS");
  board.ReleaseAll();
  EXPECT_EQ(board.Resolve("BULLET3.BBS"), root / "bullet3.bbs");
}

// A pipe, a device or a socket is refused as a directory is, at once: never read, never waited
// on, never replaced or deleted.
TEST(DosTextFileTest, FilesThatAreNotRegularGiveError5AtOnce) {
  HeadlessMachine machine;
  const BoardDirectory& board = machine.program().session.board;
  for (testing::SpecialFile kind : testing::MakeableSpecialFiles()) {
    SCOPED_TRACE(testing::SpecialFileName(kind));
    const std::filesystem::path path = machine.board_path() / "KESMOR.DAT";
    testing::MakeSpecialFile(path, kind);
    const auto type = std::filesystem::symlink_status(path).type();
    DosTextFile file;
    EXPECT_EQ(file.OpenRead(board, "KESMOR.DAT"), kDosAccessDenied);
    EXPECT_FALSE(file.is_open());
    EXPECT_EQ(file.Create(board, "kesmor.dat"), kDosAccessDenied);
    EXPECT_EQ(BoardWork(machine.program().session.board).Remove("KESMOR.DAT"),
              WorkOutcome::kFailed);
    EXPECT_EQ(std::filesystem::symlink_status(path).type(), type);
  }
}

// Exists counts whatever is under a name, readable or not; SameFile sees through case and links;
// CanRead wants a regular file that opens.
TEST(BoardDirectoryTest, AnswersWhatIsUnderANameWithoutFailing) {
  HeadlessMachine machine;
  machine.WriteFile("bullet3.bbs", "x");
  machine.WriteFile("LOCKED.TXT", "y");
  ::chmod((machine.board_path() / "LOCKED.TXT").c_str(), 0);
  ::symlink("NOWHERE", (machine.board_path() / "DANGLING").c_str());
  ::symlink("bullet3.bbs", (machine.board_path() / "LINK").c_str());
  ASSERT_EQ(::mkfifo((machine.board_path() / "PIPE").c_str(), 0644), 0);
  const BoardDirectory& board = machine.program().session.board;

  EXPECT_TRUE(board.Exists("BULLET3.BBS"));
  EXPECT_TRUE(board.Exists("LOCKED.TXT"));
  EXPECT_TRUE(board.Exists("DANGLING"));
  EXPECT_TRUE(board.Exists("."));
  EXPECT_FALSE(board.Exists("BULLET4.BBS"));

  EXPECT_TRUE(board.SameFile("BULLET3.BBS", "link"));
  EXPECT_TRUE(board.SameFile((machine.board_path() / "bullet3.bbs").string(), "Bullet3.Bbs"));
  EXPECT_FALSE(board.SameFile("BULLET3.BBS", "LOCKED.TXT"));
  EXPECT_FALSE(board.SameFile("BULLET4.BBS", "BULLET4.BBS"));  // nothing there

  EXPECT_TRUE(board.CanRead("LINK"));
  EXPECT_FALSE(board.CanRead("DANGLING"));
  EXPECT_FALSE(board.CanRead("PIPE"));
  EXPECT_FALSE(board.CanRead("."));
  if (::geteuid() != 0) {
    EXPECT_FALSE(board.CanRead("LOCKED.TXT"));  // root reads it anyway
  }
}

TEST(DosTextFileTest, ReadOnlyFilesAreProtectedForEveryone) {
  HeadlessMachine machine;
  machine.WriteFile("MENU.BBS", "old");
  std::filesystem::permissions(machine.board_path() / "MENU.BBS",
                               std::filesystem::perms::owner_read);
  DosTextFile file;
  EXPECT_EQ(file.Create(machine.program().session.board, "MENU.BBS"), kDosAccessDenied);
  EXPECT_EQ(BoardWork(machine.program().session.board).Remove("MENU.BBS"), WorkOutcome::kFailed);
  EXPECT_EQ(machine.ReadFile("MENU.BBS"), "old");
}

// Replacing a file by rename needs only the directory's permission; a file this user may not write
// is refused all the same, as writing it in place would be.
TEST(DosTextFileTest, AFileThisUserMayNotWriteIsProtectedToo) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to make a file that belongs to someone else";
  HeadlessMachine machine;
  namespace fs = std::filesystem;
  fs::permissions(machine.board_path(), fs::perms::all);  // anyone may make files here
  machine.WriteFile("KESMOR.DAT", "old");
  fs::permissions(machine.board_path() / "KESMOR.DAT",
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                      fs::perms::others_read);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Another user, who may read the file and make new files beside it, but not write it.
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
    DosTextFile file;
    int create = file.Create(machine.program().session.board, "KESMOR.DAT");
    if (create == 0) {
      (void)file.WriteLine("new");
      (void)file.Close();
    }
    const WorkOutcome deleted = BoardWork(machine.program().session.board).Remove("KESMOR.DAT");
    ::_exit(create == kDosAccessDenied && deleted == WorkOutcome::kFailed ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the other user could replace or delete the file";
  EXPECT_EQ(machine.ReadFile("KESMOR.DAT"), "old");
  EXPECT_EQ(machine.FileNames(), std::vector<std::string>{"KESMOR.DAT"});
}

// A save run by root where another user's KESMOR.DAT lies in a board of root's leaves a file of
// root's: the other user's file was in the way, not a choice of owner.
TEST(DosTextFileTest, TheNewFileBelongsToTheUserDoingTheWork) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a file to someone else";
  HeadlessMachine machine;
  machine.WriteFile("KESMOR.DAT", "old");
  const std::filesystem::path path = machine.board_path() / "KESMOR.DAT";
  ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
  DosTextFile file;
  ASSERT_EQ(file.Create(machine.program().session.board, "KESMOR.DAT"), 0);
  ASSERT_EQ(file.WriteLine("new"), 0);
  ASSERT_EQ(file.Close(), 0);
  struct stat info;
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, 0u);
  EXPECT_EQ(info.st_gid, 0u);
  EXPECT_EQ(machine.ReadFile("KESMOR.DAT"), "new\r\n");
}

TEST(DosTextFileTest, ErrorNumbersOfMissingFilesAndPaths) {
  HeadlessMachine machine;
  DosTextFile file;
  EXPECT_EQ(file.OpenRead(machine.program().session.board, "NONE.TXT"), kDosFileNotFound);
  EXPECT_EQ(BoardWork(machine.program().session.board).Remove("NONE.TXT"), WorkOutcome::kNoSource);
  machine.WriteFile("PLAIN", "");
  EXPECT_EQ(file.OpenRead(machine.program().session.board, "PLAIN/INSIDE.TXT"), kDosPathNotFound);
}

TEST(DosTextFileTest, TheOldFileStaysWholeUntilTheNewOneIsFlushed) {
  HeadlessMachine machine;
  machine.WriteFile("KESMOR.DAT", "old contents\r\n");
  {
    DosTextFile file;
    ASSERT_EQ(file.Create(machine.program().session.board, "KESMOR.DAT"), 0);
    ASSERT_EQ(file.WriteLine("new"), 0);
    EXPECT_EQ(machine.ReadFile("KESMOR.DAT"), "old contents\r\n");
    // Destroyed without a flush, as when the program ends in the middle of a save.
  }
  EXPECT_EQ(machine.ReadFile("KESMOR.DAT"), "old contents\r\n");
  EXPECT_EQ(machine.FileNames(), std::vector<std::string>{"KESMOR.DAT"});

  DosTextFile file;
  ASSERT_EQ(file.Create(machine.program().session.board, "KESMOR.DAT"), 0);
  ASSERT_EQ(file.WriteLine("new"), 0);
  ASSERT_EQ(file.Flush(), 0);
  EXPECT_EQ(machine.ReadFile("KESMOR.DAT"), "new\r\n");
  ASSERT_EQ(file.WriteLine("more"), 0);
  ASSERT_EQ(file.Close(), 0);
  EXPECT_EQ(machine.ReadFile("KESMOR.DAT"), "new\r\nmore\r\n");
  EXPECT_EQ(machine.FileNames(), std::vector<std::string>{"KESMOR.DAT"});
}

// KESMOR.DAT planted as a symlink to a read-only file outside: the save replaces the link and
// leaves the file it pointed at as it was.
TEST(DosTextFileTest, ASymlinkUnderTheNameIsReplacedNeverFollowed) {
  HeadlessMachine machine;
  testing::TempDirectory outside;
  const std::filesystem::path target = outside.path() / "passwd";
  { std::ofstream(target) << "root:x:0:0\n"; }
  ::chmod(target.c_str(), 0444);
  ::symlink(target.c_str(), (machine.board_path() / "KESMOR.DAT").c_str());
  DosTextFile file;
  ASSERT_EQ(file.Create(machine.program().session.board, "KESMOR.DAT"), 0);
  ASSERT_EQ(file.WriteLine("new"), 0);
  ASSERT_EQ(file.Close(), 0);
  EXPECT_FALSE(std::filesystem::is_symlink(machine.board_path() / "KESMOR.DAT"));
  EXPECT_EQ(machine.ReadFile("KESMOR.DAT"), "new\r\n");
  std::ifstream in(target);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "root:x:0:0\n");
  struct stat info;
  ASSERT_EQ(::stat(target.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0444U);
}

TEST(DosTextFileTest, ReadTakesAtMostTheMaximumAndSkipsTheRest) {
  HeadlessMachine machine;
  machine.WriteFile("T.TXT", "abcdef\r\nxy\r\n");
  DosTextFile file;
  ASSERT_EQ(file.OpenRead(machine.program().session.board, "T.TXT"), 0);
  std::string line;
  EXPECT_EQ(file.ReadLine(3, &line), 0);
  EXPECT_EQ(line, "abc");
  EXPECT_EQ(file.ReadLine(3, &line), 0);
  EXPECT_EQ(line, "xy");
  EXPECT_EQ(file.ReadLine(3, &line), 0);
  EXPECT_EQ(line, "");
}

// The file is read in blocks: a line end, an LF after a CR or byte 26 on either side
// of a block's edge reads as it would anywhere else.
TEST(DosTextFileTest, LinesAcrossTheEdgesOfTheBlocksReadAsAnywhere) {
  constexpr std::size_t kBlock = DosTextFile::kReadBlock;
  struct Case {
    std::string bytes;
    std::vector<std::string> lines;
  };
  const std::string a30(30, 'a');
  const std::vector<Case> cases = {
      // The CR last in the first block, its LF first in the next.
      {std::string(kBlock - 1, 'a') + "\r\nsecond\r\n", {a30, "second", ""}},
      {std::string(kBlock - 2, 'a') + "\r\nsecond\r\n", {a30, "second", ""}},
      {std::string(kBlock, 'a') + "\r\nsecond\r\n", {a30, "second", ""}},
      // A CR that ends the file, an LF alone after the edge.
      {std::string(kBlock - 1, 'a') + "\r", {a30, ""}},
      {std::string(kBlock - 1, 'a') + "\r\r\nthird", {a30, "", "third", ""}},
      {std::string(kBlock + 5, 'a') + "\nb\r\n", {a30, ""}},
      {"x\ny\r\n" + std::string(kBlock, 'a') + "\r\n", {"x\ny", a30, ""}},
      // Byte 26 right at the edge, and a line longer than three blocks.
      {std::string(kBlock, 'a') + "\x1a\r\nnever", {a30, "", ""}},
      {"one\r\n" + std::string(3 * kBlock + 7, 'a') + "\r\n\x1a", {"one", a30, "", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes.size());
    TempBoard files;
    files.WriteFile("T.TXT", c.bytes);
    EXPECT_EQ(ReadLines(BoardDirectory(files.board_path()), "T.TXT", 30,
                        static_cast<int>(c.lines.size())),
              c.lines);
  }
}

// Reading goes through the file system in blocks, never a byte at a time.
TEST(DosTextFileTest, AFileIsReadInBlocksThroughTheFileSystem) {
  TempBoard files;
  files.WriteFile("KESMOR.DAT", std::string(16 * DosTextFile::kReadBlock, 'a'));
  FaultyFileSystem twin;
  BoardDirectory board(files.board_path(), twin);
  EXPECT_EQ(ReadLines(board, "KESMOR.DAT", 30, 2),
            (std::vector<std::string>{std::string(30, 'a'), ""}));
  const auto reads = std::count(twin.log().begin(), twin.log().end(), "read");
  // Sixteen blocks and the end.
  EXPECT_GE(reads, 16);
  EXPECT_LE(reads, 17);
}

// A gigabyte without a line end costs a pass at memory speed, not a call a byte (sparse: its
// zero bytes are data, not line ends).
TEST(DosTextFileTest, AGigabyteWithoutLineEndsLoadsQuickly) {
  TempBoard files;
  const std::filesystem::path path = files.board_path() / "KESMOR.DAT";
  files.WriteFile("KESMOR.DAT", "First");
  std::filesystem::resize_file(path, std::uintmax_t{1} << 30);
  const auto start = std::chrono::steady_clock::now();
  const std::vector<std::string> lines =
      ReadLines(BoardDirectory(files.board_path()), "KESMOR.DAT", 30, 20);
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  std::printf("20 lines of a 1 GiB KESMOR.DAT without line ends: %.3f s\n", took.count());
  EXPECT_EQ(lines[0], std::string("First") + std::string(25, '\0'));
  EXPECT_EQ(lines[1], "");
  EXPECT_LT(took.count(), 5.0);
}

// A directory listing that fails part way (getdents64 failing at its second batch) may hide the
// very entry: a name that needs one fails with the I/O error, never passes for a new file.
TEST(DosTextFileTest, AListingThatFailsPartWayFailsTheNameItWasFor) {
  TempBoard files;
  files.WriteFile("KESMOR.CFG", "N\r\n");
  files.WriteFile("a", "");
  files.WriteFile("b", "");
  FaultyFileSystem twin;
  twin.FailListingAfter(1, EIO);
  BoardDirectory board(files.board_path(), twin);
  DosTextFile file;
  // The upper-case form is there: no listing is needed.
  EXPECT_EQ(file.OpenRead(board, "kesmor.cfg"), 0);
  EXPECT_EQ(file.OpenRead(board, "KESMOR.DAT"), kDosGeneralFailure);
  EXPECT_EQ(file.Create(board, "KESMOR.DAT"), kDosGeneralFailure);
  EXPECT_EQ(BoardWork(board).Remove("TFILE"), WorkOutcome::kFailed);
  EXPECT_FALSE(board.Exists("KESMOR.DAT"));
  EXPECT_FALSE(board.CanRead("NEWS.TXT"));
  EXPECT_EQ(files.FileNames(), (std::vector<std::string>{"KESMOR.CFG", "a", "b"}));
}

// The hidden new file swapped for a symlink before its rename: the save fails with error 5 and
// the table stays as it was, the link left where it was put.
TEST(DosTextFileTest, ASaveWhoseHiddenFileWasSwappedFailsWithError5) {
  TempBoard files;
  files.WriteFile("KESMOR.DAT", "old table");
  TempDirectory outside;
  const std::filesystem::path hidden = files.board_path() / ".KESMOR.DAT.kesmor-new-1";
  FaultyFileSystem twin;
  twin.BeforeCall("lstat .KESMOR.DAT.kesmor-new-1", [&] {
    std::filesystem::remove(hidden);
    std::filesystem::create_symlink(outside.path() / "elsewhere", hidden);
  });
  BoardDirectory board(files.board_path(), twin);
  DosTextFile file;
  ASSERT_EQ(file.Create(board, "KESMOR.DAT"), 0);
  ASSERT_EQ(file.WriteLine("new table"), 0);
  EXPECT_EQ(file.Flush(), kDosAccessDenied);
  file.Close();
  EXPECT_EQ(files.ReadFile("KESMOR.DAT"), "old table");
  EXPECT_TRUE(std::filesystem::is_symlink(hidden));
}

}  // namespace
}  // namespace kesmor
