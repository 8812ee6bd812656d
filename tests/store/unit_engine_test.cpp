#include "store/unit_engine.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "store/board_recovery.h"
#include "support/faulty_file_system.h"
#include "support/headless.h"

namespace kesmor::testing {
namespace {

TEST(UnitEngineNamesTest, TheBoardsOwnNamesInAnyCaseAndTheirKeptForms) {
  for (const char* name : {"KESMOR.DAT", "kesmor.dat", "BULLETIN.BBS", "Bulletin.Clr",
                           "BULLET1.BBS", "bullet9.clr", "BULLET10.BBS", "BULLET19.CLR",
                           "BULLET20.BBS", "TEMP.BBS", "temp.clr", "TFILE", "HEADER"}) {
    EXPECT_TRUE(IsBoardFileName(name)) << name;
  }
  for (const char* name :
       {"KESMOR.CFG", "BULLET0.BBS", "BULLET01.BBS", "BULLET21.BBS", "BULLET30.BBS", "BULLET1.TXT",
        "BULLET.BBS", "BULLET1.BBS.", "TFILE2", ".KESMOR.kesmor-journal-1", "../KESMOR.DAT", ""}) {
    EXPECT_FALSE(IsBoardFileName(name)) << name;
  }
  EXPECT_TRUE(IsKeptNameOf(".BULLET3.BBS.kesmor-kept-1", "BULLET3.BBS"));
  EXPECT_TRUE(IsKeptNameOf(".bullet3.bbs.kesmor-kept-42", "bullet3.bbs"));
  for (const char* kept :
       {".bullet3.bbs.kesmor-kept-1", ".BULLET3.BBS.kesmor-kept-", ".BULLET3.BBS.kesmor-kept-01",
        ".BULLET3.BBS.kesmor-kept-1x", ".BULLET3.BBS.kesmor-new-1", ".BULLET4.BBS.kesmor-kept-1",
        "BULLET3.BBS", ".BULLET3.BBS.kesmor-kept-1/../../x"}) {
    EXPECT_FALSE(IsKeptNameOf(kept, "BULLET3.BBS")) << kept;
  }
}

TEST(UnitEngineTest, ANameThatIsNotTheBoardsIsNeitherRecordedNorTouched) {
  TempBoard files;
  files.WriteFile("NEWS.TXT", "the operator's");
  BoardDirectory board(files.board_path());
  UnitEngine engine(board);
  engine.Begin();
  EXPECT_EQ(engine.Keep(files.board_path() / "NEWS.TXT", {}, false), EACCES);
  EXPECT_EQ(engine.Keep(files.board_path() / "sub" / "BULLET1.BBS", {}, false), EACCES);
  EXPECT_FALSE(engine.Touches(files.board_path() / "NEWS.TXT"));
  EXPECT_EQ(engine.RollBack().error, 0);
  EXPECT_EQ(files.Files(),
            (std::vector<std::pair<std::string, std::string>>{{"NEWS.TXT", "the operator's"}}));
}

// The rule that refuses a file at start-up refuses it in the running unit's own rollback too: a
// kept original swapped for another user's file is never put back, then or later.
TEST(UnitEngineTest, ARollbackMeetingAnotherUsersFileInPlaceOfAKeptOneRefusesIt) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to plant another's file";
  TempBoard files;
  files.WriteFile("BULLET1.BBS", "one");
  BoardDirectory board(files.board_path());
  UnitEngine engine(board);
  engine.Begin();
  const std::filesystem::path bulletin = "BULLET1.BBS";
  ASSERT_EQ(engine.Keep(bulletin, {}, false), 0);
  const std::filesystem::path kept = files.board_path() / engine.KeptOf(bulletin).value();
  files.WriteFile("BULLET1.BBS", "new one");
  ASSERT_EQ(::unlink(kept.c_str()), 0);
  files.WriteFile(kept.filename().string(), "someone else's");
  ASSERT_EQ(::chown(kept.c_str(), 65534, 65534), 0);
  const auto before = files.Files();

  const FileFailure failure = engine.RollBack();
  EXPECT_EQ(RuntimeErrorReport(failure.error, failure.place),
            "Runtime error 005 at 0140:0305.\r\n");
  EXPECT_EQ(files.Files(), before);
  try {
    RecoverBoard(board);
    ADD_FAILURE() << "played";
  } catch (const ProgramEnd& end) {
    EXPECT_TRUE(end.report.starts_with("Runtime error 005 at 0150:0305.")) << end.report;
  }
  EXPECT_EQ(files.Files(), before);
}

// Run as root on a board whose files belong to its user: what the unit kept is that user's, open
// to the group as the original was, and is put back all the same, then or at the next start.
TEST(UnitEngineTest, OriginalsOfTheBoardsOwnUserArePutBackByTheNextStart) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a file to someone else";
  TempBoard files;
  files.WriteFile("BULLET5.BBS", "theirs");
  const std::filesystem::path bulletin = files.board_path() / "BULLET5.BBS";
  ASSERT_EQ(::chown(bulletin.c_str(), 65534, 65534), 0);
  ASSERT_EQ(::chmod(bulletin.c_str(), 0664), 0);
  FaultyFileSystem twin;
  twin.FailPutBacks(EIO);
  BoardDirectory board(files.board_path(), twin);
  UnitEngine engine(board);
  engine.Begin();
  ASSERT_EQ(engine.Keep("BULLET5.BBS", {}, false), 0);
  // Stopped between the keep and the rename of the new file into place: the new file has the
  // owner of the one it replaces, as the program gives it.
  files.WriteFile(".BULLET5.BBS.kesmor-new-1", "new");
  ASSERT_EQ(::chown((files.board_path() / ".BULLET5.BBS.kesmor-new-1").c_str(), 65534, 65534), 0);
  ASSERT_EQ(::chmod((files.board_path() / ".BULLET5.BBS.kesmor-new-1").c_str(), 0664), 0);
  const FileFailure failure = engine.RollBack();
  EXPECT_EQ(RuntimeErrorReport(failure.error, failure.place),
            "Runtime error 162 at 0140:0800.\r\n");

  try {
    RecoverBoard(BoardDirectory(files.board_path()));
  } catch (const ProgramEnd& end) {
    FAIL() << end.report;
  }
  EXPECT_EQ(files.Files(),
            (std::vector<std::pair<std::string, std::string>>{{"BULLET5.BBS", "theirs"}}));
  struct stat info;
  ASSERT_EQ(::stat(bulletin.c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, 65534u);
  EXPECT_EQ(info.st_mode & 07777, 0664u);
}

}  // namespace
}  // namespace kesmor::testing
