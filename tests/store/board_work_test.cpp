#include "store/board_work.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "store/board_recovery.h"
#include "store/unit_journal.h"
#include "support/faulty_file_system.h"
#include "support/headless.h"
#include "support/non_regular_files.h"
#include "support/step_recorder.h"

namespace kesmor {
namespace {

using testing::FaultyFileSystem;
using testing::StepRecorder;
using testing::TempBoard;
using testing::TempDirectory;

class BoardWorkTest : public ::testing::Test {
 protected:
  BoardWorkTest() : board_(files_.board_path()), work_(board_) { work_.set_progress(&recorder_); }

  void Write(const std::string& name, const std::string& bytes) {
    std::filesystem::create_directories((files_.board_path() / name).parent_path());
    files_.WriteFile(name, bytes);
  }
  std::string Read(const std::string& name) { return files_.ReadFile(name); }
  void MakeReadOnly(const std::string& name) { files_.MakeReadOnly(name); }
  // Every file below the directory with its bytes: a picture of the whole board.
  std::vector<std::pair<std::string, std::string>> Files() {
    std::vector<std::pair<std::string, std::string>> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(files_.board_path())) {
      if (!entry.is_regular_file()) continue;
      std::string name = std::filesystem::relative(entry.path(), files_.board_path()).string();
      files.emplace_back(name, Read(name));
    }
    std::sort(files.begin(), files.end());
    return files;
  }

  TempBoard files_;
  BoardDirectory board_;
  BoardWork work_;
  StepRecorder recorder_;
};

TEST_F(BoardWorkTest, CopyReplacesTheWholeTargetAndKeepsTheSource) {
  Write("NEWS.TXT", "short");
  Write("BULLET5.BBS", "a much longer old bulletin\r\n");
  EXPECT_EQ(work_.Install("BULLET5.BBS", {"NEWS.TXT"}), WorkOutcome::kDone);
  EXPECT_EQ(Files(), (std::vector<std::pair<std::string, std::string>>{{"BULLET5.BBS", "short"},
                                                                       {"NEWS.TXT", "short"}}));
  EXPECT_EQ(recorder_.outcomes(), std::vector<WorkOutcome>{WorkOutcome::kDone});
}

// A replaced file's mode and group carry over only from a file of the user doing the work: one
// another user left in the way (in a directory others may write) passes on neither its owner nor
// its mode, and the new file is the worker's with the mode any new file gets.
TEST_F(BoardWorkTest, CopyKeepsTheModeOfTheTargetItReplacesOnlyWhenItIsTheWorkersOwn) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a file to someone else";
  struct Case {
    uid_t owner;
    mode_t mode;
    uid_t new_owner;
    mode_t new_mode;
  };
  const mode_t umask_before = ::umask(022);
  for (const Case& c : {Case{0, 0640, 0, 0640}, Case{0, 06755, 0, 0755}, Case{65534, 0666, 0, 0644},
                        Case{65534, 0600, 0, 0644}}) {
    Write("NEWS.TXT", "new");
    Write("BULLET5.BBS", "old");
    const std::filesystem::path target = files_.board_path() / "BULLET5.BBS";
    ASSERT_EQ(::chown(target.c_str(), c.owner, c.owner), 0);
    ASSERT_EQ(::chmod(target.c_str(), c.mode), 0);
    EXPECT_EQ(work_.Install("BULLET5.BBS", {"NEWS.TXT"}), WorkOutcome::kDone);
    struct stat info;
    ASSERT_EQ(::stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, c.new_owner) << c.owner << " " << c.mode;
    EXPECT_EQ(info.st_mode & 07777, c.new_mode) << c.owner << " " << c.mode;
    EXPECT_EQ(Read("BULLET5.BBS"), "new");
  }
  ::umask(umask_before);
}

TEST_F(BoardWorkTest, JoinWritesBothSourcesByteForByte) {
  Write("HEADER", "\x0c\r\n");
  Write("TFILE", std::string("text\x1a more\r\n", 12));
  EXPECT_EQ(work_.Install("BULLET4.BBS", {"HEADER", "TFILE"}), WorkOutcome::kDone);
  EXPECT_EQ(Read("BULLET4.BBS"), std::string("\x0c\r\ntext\x1a more\r\n", 15));
}

// An operator's name is a path, whatever it holds: nothing in it is read as syntax.
TEST_F(BoardWorkTest, OperatorNamesArePathsNeverParsed) {
  const std::vector<std::string> names = {
      "my news.txt", "a+b", "x > y", "tom&jerry", "sub\\deep/NEWS.TXT", std::string(150, 'n'),
  };
  for (const std::string& name : names) {
    TempDirectory directory;
    BoardDirectory board(directory.path());
    BoardWork work(board);
    std::filesystem::path source = directory.path() / board.Resolve(name);
    std::filesystem::create_directories(source.parent_path());
    std::ofstream(source, std::ios::binary) << "content of " << name;
    EXPECT_TRUE(board.CanRead(name)) << name;
    EXPECT_EQ(work.Install("BULLET1.BBS", {name}), WorkOutcome::kDone) << name;
    std::ifstream in(directory.path() / "BULLET1.BBS", std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    EXPECT_EQ(bytes.str(), "content of " + name);
    std::size_t entries = 0;
    for (auto it = std::filesystem::recursive_directory_iterator(directory.path());
         it != std::filesystem::recursive_directory_iterator(); ++it) {
      if (it->is_regular_file()) ++entries;
    }
    EXPECT_EQ(entries, 2u) << name << ": the copy made files of its own";
  }
}

TEST_F(BoardWorkTest, MissingSourcesChangeNothingAndAreNoFailure) {
  Write("BULLET2.BBS", "keep");
  work_.BeginUnit();
  EXPECT_EQ(work_.Install("BULLET2.BBS", {"NOPE.TXT"}), WorkOutcome::kNoSource);
  EXPECT_EQ(work_.Remove("BULLET9.BBS"), WorkOutcome::kNoSource);
  EXPECT_FALSE(work_.unit_failed());
  work_.CommitUnit();
  EXPECT_EQ(Files(), (std::vector<std::pair<std::string, std::string>>{{"BULLET2.BBS", "keep"}}));
}

// Only a regular file that opens is a source to install from; a pipe must not hold the program.
TEST_F(BoardWorkTest, OnlyRegularFilesAreReadable) {
  EXPECT_FALSE(board_.CanRead("NOPE.TXT"));
  EXPECT_FALSE(board_.CanRead("."));
  ASSERT_EQ(::mkfifo((files_.board_path() / "PIPE").c_str(), 0644), 0);
  EXPECT_FALSE(board_.CanRead("PIPE"));
  EXPECT_EQ(work_.Install("BULLET3.BBS", {"PIPE"}), WorkOutcome::kFailed);
}

// A pipe, a device or a socket under a board name is refused as a directory is: a copy from it or
// onto it fails, and so does its delete, without waiting and leaving it as it was.
TEST_F(BoardWorkTest, FilesThatAreNotRegularFailEveryStepOnThem) {
  Write("NEWS.TXT", "news");
  for (testing::SpecialFile kind : testing::MakeableSpecialFiles()) {
    SCOPED_TRACE(testing::SpecialFileName(kind));
    const std::filesystem::path path = files_.board_path() / "BULLET3.BBS";
    testing::MakeSpecialFile(path, kind);
    const auto type = std::filesystem::symlink_status(path).type();
    EXPECT_FALSE(board_.CanRead("BULLET3.BBS"));
    work_.BeginUnit();
    EXPECT_EQ(work_.Install("BULLET4.BBS", {"BULLET3.BBS"}), WorkOutcome::kFailed);
    work_.RollBackUnit();
    work_.BeginUnit();
    EXPECT_EQ(work_.Install("BULLET3.BBS", {"NEWS.TXT"}), WorkOutcome::kFailed);
    work_.RollBackUnit();
    work_.BeginUnit();
    EXPECT_EQ(work_.Remove("BULLET3.BBS"), WorkOutcome::kFailed);
    work_.RollBackUnit();
    EXPECT_EQ(std::filesystem::symlink_status(path).type(), type);
    EXPECT_EQ(Files(), (std::vector<std::pair<std::string, std::string>>{{"NEWS.TXT", "news"}}));
  }
}

TEST_F(BoardWorkTest, ReadOnlyFilesFailCopyOntoThemAndTheirDelete) {
  Write("NEWS.TXT", "new");
  Write("BULLET1.BBS", "protected");
  MakeReadOnly("BULLET1.BBS");
  EXPECT_EQ(work_.Install("BULLET1.BBS", {"NEWS.TXT"}), WorkOutcome::kFailed);
  EXPECT_EQ(work_.Remove("BULLET1.BBS"), WorkOutcome::kFailed);
  EXPECT_EQ(Files(), (std::vector<std::pair<std::string, std::string>>{{"BULLET1.BBS", "protected"},
                                                                       {"NEWS.TXT", "new"}}));
}

// A unit keeps what it replaces and deletes; put back, the board is exactly as before, with no
// kept file left over.
TEST_F(BoardWorkTest, RollingBackAUnitPutsEveryFileBack) {
  Write("BULLET1.BBS", "one");
  Write("BULLET2.BBS", "two");
  Write("TEMP.BBS", "old temp");
  const auto before = Files();
  work_.BeginUnit();
  work_.Install("TEMP.BBS", {"BULLET1.BBS"});
  work_.Install("BULLET1.BBS", {"BULLET2.BBS"});
  work_.Install("BULLET2.BBS", {"TEMP.BBS"});
  work_.Remove("TEMP.BBS");
  work_.Install("BULLET3.BBS", {"BULLET1.BBS"});
  EXPECT_EQ(Read("BULLET1.BBS"), "two");
  work_.RollBackUnit();
  EXPECT_EQ(Files(), before);
}

TEST_F(BoardWorkTest, CommittingAUnitLeavesOnlyItsResult) {
  Write("BULLET1.BBS", "one");
  Write("BULLET2.BBS", "two");
  work_.BeginUnit();
  work_.Install("TEMP.BBS", {"BULLET1.BBS"});
  work_.Install("BULLET1.BBS", {"BULLET2.BBS"});
  work_.Install("BULLET2.BBS", {"TEMP.BBS"});
  work_.Remove("TEMP.BBS");
  work_.CommitUnit();
  EXPECT_EQ(Files(), (std::vector<std::pair<std::string, std::string>>{{"BULLET1.BBS", "two"},
                                                                       {"BULLET2.BBS", "one"}}));
}

TEST_F(BoardWorkTest, AfterAFailureTheUnitsRemainingStepsAreSkipped) {
  Write("BULLET1.BBS", "one");
  Write("BULLET2.BBS", "two");
  MakeReadOnly("BULLET2.BBS");
  work_.BeginUnit();
  EXPECT_EQ(work_.Install("BULLET2.BBS", {"BULLET1.BBS"}), WorkOutcome::kFailed);
  EXPECT_EQ(work_.Remove("BULLET1.BBS"), WorkOutcome::kSkipped);
  EXPECT_TRUE(work_.unit_failed());
  work_.RollBackUnit();
  EXPECT_EQ(recorder_.outcomes(), std::vector<WorkOutcome>{WorkOutcome::kFailed});
  EXPECT_EQ(Read("BULLET1.BBS"), "one");
  EXPECT_FALSE(work_.unit_failed());
}

// With BULLET3.BBS and bullet3.bbs both there, a copy replaces the upper-case one, also after a
// delete of it in the same unit; the twin is never touched, and a roll-back gives it all back.
TEST_F(BoardWorkTest, CopyReplacesTheUpperCaseFileNeverItsCaseTwin) {
  Write("NEWS.TXT", "news");
  Write("BULLET3.BBS", "three");
  Write("bullet3.bbs", "twin");
  Write("bullet4.bbs", "four");
  const auto before = Files();
  EXPECT_EQ(work_.Install("BULLET3.BBS", {"NEWS.TXT"}), WorkOutcome::kDone);
  EXPECT_EQ(Read("BULLET3.BBS"), "news");

  work_.BeginUnit();
  EXPECT_EQ(work_.Remove("BULLET3.BBS"), WorkOutcome::kDone);
  EXPECT_EQ(work_.Install("BULLET5.BBS", {"BULLET3.BBS"}), WorkOutcome::kNoSource);
  EXPECT_EQ(work_.Install("BULLET3.BBS", {"NEWS.TXT"}), WorkOutcome::kDone);
  // Alone in its case, a name is still the file the upper-case name stands for.
  EXPECT_EQ(work_.Install("BULLET4.BBS", {"NEWS.TXT"}), WorkOutcome::kDone);
  EXPECT_EQ(Read("BULLET3.BBS"), "news");
  EXPECT_EQ(Read("bullet3.bbs"), "twin");
  EXPECT_EQ(Read("bullet4.bbs"), "news");
  EXPECT_FALSE(files_.FileExists("BULLET4.BBS"));
  work_.RollBackUnit();
  std::vector<std::pair<std::string, std::string>> expected = before;
  expected[0].second = "news";  // the copy before the unit stays
  EXPECT_EQ(Files(), expected);
}

TEST_F(BoardWorkTest, CopyOfAFileOntoItselfKeepsIt) {
  Write("BULLET6.BBS", "six");
  work_.BeginUnit();
  EXPECT_EQ(work_.Install("BULLET6.BBS", {"bullet6.bbs"}), WorkOutcome::kDone);
  work_.CommitUnit();
  EXPECT_EQ(Files(), (std::vector<std::pair<std::string, std::string>>{{"BULLET6.BBS", "six"}}));
}

constexpr char kJournal[] = ".KESMOR.kesmor-journal-1";

// The calls of a twin's log that change files or end a descriptor: the reads left out.
std::vector<std::string> ChangingCalls(const std::vector<std::string>& log) {
  static const std::vector<std::string> kReads = {"open",  "read", "seek",   "fstat",
                                                  "lstat", "stat", "access", "list"};
  std::vector<std::string> changing;
  for (const std::string& call : log) {
    const std::string verb = call.substr(0, call.find(' '));
    if (std::find(kReads.begin(), kReads.end(), verb) == kReads.end()) changing.push_back(call);
  }
  return changing;
}

// Each name is announced, synced, before it first changes: what the next start reads.
TEST_F(BoardWorkTest, TheJournalNamesEachChangeBeforeItIsMade) {
  FaultyFileSystem twin;
  board_.set_files(twin);
  Write("BULLET1.BBS", "one");
  work_.BeginUnit();
  work_.Install("TEMP.BBS", {"BULLET1.BBS"});
  using Kind = JournalRecord::Kind;
  const JournalRecord temp{Kind::kNew, "TEMP.BBS", ""};
  EXPECT_EQ(ParseJournal(Read(kJournal)), std::vector<JournalRecord>{temp});
  work_.Remove("BULLET1.BBS");
  struct stat one;
  ASSERT_EQ(::lstat((files_.board_path() / ".BULLET1.BBS.kesmor-kept-1").c_str(), &one), 0);
  EXPECT_EQ(ParseJournal(Read(kJournal)),
            (std::vector<JournalRecord>{temp,
                                        {Kind::kKept, "BULLET1.BBS", ".BULLET1.BBS.kesmor-kept-1",
                                         ::geteuid(), one.st_mode}}));
  work_.CommitUnit();
  EXPECT_EQ(ChangingCalls(twin.log()),
            (std::vector<std::string>{"create .TEMP.BBS.kesmor-new-1",
                                      "copyrange",
                                      "copyrange",  // the end of the source
                                      "sync",       // the copy
                                      "create .KESMOR.kesmor-journal-1",
                                      "write",
                                      "sync",  // its name lasts with it
                                      "rename .TEMP.BBS.kesmor-new-1 TEMP.BBS",
                                      "close",
                                      "close",  // the source, once the next step is another
                                      "write",
                                      "sync",  // the delete's record, then the original kept
                                      "link BULLET1.BBS .BULLET1.BBS.kesmor-kept-1",
                                      "syncdir",  // every rename of the unit, before its record
                                      "write",
                                      "sync",                // committed
                                      "unlink BULLET1.BBS",  // the name goes after the record
                                      "unlink .BULLET1.BBS.kesmor-kept-1",
                                      "syncdir",
                                      "close",
                                      "unlink .KESMOR.kesmor-journal-1"}));
  EXPECT_EQ(Files(), (std::vector<std::pair<std::string, std::string>>{{"TEMP.BBS", "one"}}));
}

ino_t Inode(const std::filesystem::path& path) {
  struct stat info;
  return ::lstat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

// A bulletin moved through the work file and back, as an exchange does: the file itself travels,
// every move is done, and a rollback or a commit leaves no second name behind.
TEST_F(BoardWorkTest, AMoveCopiesNoData) {
  Write("BULLET1.BBS", "one");
  Write("BULLET1.CLR", "one ansi");
  Write("BULLET2.BBS", "two");
  const ino_t one = Inode(files_.board_path() / "BULLET1.BBS");
  const ino_t two = Inode(files_.board_path() / "BULLET2.BBS");
  const auto before = Files();
  for (const bool commit : {false, true}) {
    SCOPED_TRACE(commit ? "commit" : "rollback");
    recorder_.Clear();
    work_.BeginUnit();
    work_.MoveFile("BULLET1.BBS", "TEMP.BBS");
    work_.MoveFile("BULLET1.CLR", "TEMP.CLR");
    work_.MoveFile("BULLET2.BBS", "BULLET1.BBS");
    work_.MoveFile("TEMP.BBS", "BULLET2.BBS");
    // The chain is made with the next step, or at the unit's end.
    ASSERT_EQ(work_.FinishMoves(), 0);
    EXPECT_EQ(Inode(files_.board_path() / "BULLET2.BBS"), one);
    EXPECT_EQ(Inode(files_.board_path() / "BULLET1.BBS"), two);
    EXPECT_EQ(recorder_.outcomes(), std::vector<WorkOutcome>(4, WorkOutcome::kDone));
    if (commit) {
      work_.CommitUnit();
      EXPECT_EQ(Files(),
                (std::vector<std::pair<std::string, std::string>>{
                    {"BULLET1.BBS", "two"}, {"BULLET2.BBS", "one"}, {"TEMP.CLR", "one ansi"}}));
    } else {
      EXPECT_EQ(work_.RollBackUnit().error, 0);
      EXPECT_EQ(Files(), before);
      EXPECT_EQ(Inode(files_.board_path() / "BULLET1.BBS"), one);
    }
  }
}

// Without hard links the kept original is copied to the target: the same files.
TEST_F(BoardWorkTest, AMoveWithoutHardLinksCopiesTheKeptOriginal) {
  FaultyFileSystem twin;
  twin.RefuseLinks(EPERM);
  board_.set_files(twin);
  Write("BULLET1.BBS", "one");
  Write("BULLET2.BBS", "two");
  const auto before = Files();
  for (const bool commit : {false, true}) {
    SCOPED_TRACE(commit ? "commit" : "rollback");
    recorder_.Clear();
    work_.BeginUnit();
    EXPECT_EQ(work_.MoveFile("BULLET1.BBS", "BULLET2.BBS"), WorkOutcome::kDone);
    if (commit) {
      work_.CommitUnit();
      EXPECT_EQ(Files(),
                (std::vector<std::pair<std::string, std::string>>{{"BULLET2.BBS", "one"}}));
    } else {
      EXPECT_EQ(work_.RollBackUnit().error, 0);
      EXPECT_EQ(Files(), before);
    }
  }
}

// Files a rename would treat otherwise than a copy and a removal are moved as those two: a
// read-only source is copied and its removal fails; a missing one does nothing.
TEST_F(BoardWorkTest, AMoveTheFilesDoNotAllowIsACopyAndARemoval) {
  Write("BULLET1.BBS", "one");
  MakeReadOnly("BULLET1.BBS");
  work_.BeginUnit();
  EXPECT_EQ(work_.MoveFile("BULLET3.BBS", "TEMP.BBS"), WorkOutcome::kNoSource);
  EXPECT_EQ(work_.MoveFile("BULLET1.BBS", "TEMP.BBS"), WorkOutcome::kFailed);
  EXPECT_EQ(Read("TEMP.BBS"), "one");
  EXPECT_EQ(work_.RollBackUnit().error, 0);
  EXPECT_EQ(Files(), (std::vector<std::pair<std::string, std::string>>{{"BULLET1.BBS", "one"}}));
}

TEST_F(BoardWorkTest, AKeptFileThatCannotBeRemovedEndsTheProgramAndTheNextStartFinishes) {
  FaultyFileSystem twin;
  board_.set_files(twin);
  Write("BULLET1.BBS", "one");
  work_.BeginUnit();
  work_.Install("TEMP.BBS", {"NOTHING"});
  work_.Remove("BULLET1.BBS");
  // The look at the name it removes, the unit's directory sync, the record, its sync, the check,
  // the name's looks and removal, then the kept original's removal.
  twin.FailCall(twin.calls() + 9, EIO);
  try {
    work_.CommitUnit();
    ADD_FAILURE() << "a failed removal was silent";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.report, "Runtime error 162 at 0140:0701.\r\n");
  }
  const std::optional<std::vector<JournalRecord>> left = ParseJournal(Read(kJournal));
  ASSERT_TRUE(left.has_value());
  EXPECT_EQ(left->back().kind, JournalRecord::Kind::kCommitted);
  RecoverBoard(BoardDirectory(files_.board_path()));
  EXPECT_EQ(Files(), (std::vector<std::pair<std::string, std::string>>{}));
}

TEST_F(BoardWorkTest, ASymlinkUnderABoardNameIsReplacedNeverFollowed) {
  TempDirectory outside;
  const std::filesystem::path target = outside.path() / "precious";
  { std::ofstream(target) << "outside"; }
  ::chmod(target.c_str(), 0444);
  Write("BULLET1.BBS", "one");
  std::filesystem::create_symlink(target, files_.board_path() / "BULLET2.BBS");
  std::filesystem::create_symlink(target, files_.board_path() / "BULLET3.BBS");
  work_.BeginUnit();
  EXPECT_EQ(work_.Install("BULLET2.BBS", {"BULLET1.BBS"}), WorkOutcome::kDone);
  EXPECT_EQ(work_.Remove("BULLET3.BBS"), WorkOutcome::kDone);
  // Outside the board directory nothing is written, whatever the name says.
  EXPECT_EQ(work_.Install(target.string(), {"BULLET1.BBS"}), WorkOutcome::kFailed);
  work_.RollBackUnit();
  EXPECT_TRUE(std::filesystem::is_symlink(files_.board_path() / "BULLET2.BBS"));
  work_.BeginUnit();
  EXPECT_EQ(work_.Install("BULLET2.BBS", {"BULLET1.BBS"}), WorkOutcome::kDone);
  work_.CommitUnit();
  EXPECT_FALSE(std::filesystem::is_symlink(files_.board_path() / "BULLET2.BBS"));
  EXPECT_EQ(Read("BULLET2.BBS"), "one");
  std::ifstream in(target);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "outside");
}

// A reorder moves a symlink under a board name as the link it is: what it points at is never
// read into the board (a private file would land there as a readable bulletin).
TEST_F(BoardWorkTest, AMovedSymlinkStaysALinkAndIsNeverRead) {
  TempDirectory outside;
  const std::filesystem::path target = outside.path() / "private";
  { std::ofstream(target) << "private"; }
  std::filesystem::create_symlink(target, files_.board_path() / "BULLET6.BBS");
  work_.BeginUnit();
  EXPECT_EQ(work_.MoveFile("BULLET6.BBS", "BULLET5.BBS"), WorkOutcome::kDone);
  work_.CommitUnit();
  EXPECT_TRUE(std::filesystem::is_symlink(files_.board_path() / "BULLET5.BBS"));
  EXPECT_EQ(std::filesystem::read_symlink(files_.board_path() / "BULLET5.BBS"), target);
  EXPECT_FALSE(std::filesystem::exists(
      std::filesystem::symlink_status(files_.board_path() / "BULLET6.BBS")));
}

// Another user swaps the hidden new file for a symlink between the write and the rename: the
// step fails, the unit is put back, and the link is neither renamed into place nor removed.
TEST_F(BoardWorkTest, ANewFileWhoseHiddenNameWasTakenIsNeverRenamedIntoPlace) {
  struct Case {
    std::string name;
    std::function<WorkOutcome(BoardWork&)> step;
  };
  const std::vector<Case> cases = {
      {"install", [](BoardWork& work) { return work.Install("BULLET9.BBS", {"NEWS.TXT"}); }},
      // A move is made with the next step, or at the unit's end.
      {"move",
       [](BoardWork& work) {
         work.MoveFile("BULLET3.BBS", "BULLET9.BBS");
         return work.FinishMoves() == 0 ? WorkOutcome::kDone : WorkOutcome::kFailed;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempBoard board_files;
    TempDirectory outside;
    const std::filesystem::path secret = outside.path() / "secret";
    { std::ofstream(secret) << "not the board's"; }
    board_files.WriteFile("NEWS.TXT", "news");
    board_files.WriteFile("BULLET3.BBS", "three");
    board_files.WriteFile("BULLET9.BBS", "old nine");
    const std::filesystem::path hidden = board_files.board_path() / ".BULLET9.BBS.kesmor-new-1";
    FaultyFileSystem twin;
    twin.BeforeCall("lstat .BULLET9.BBS.kesmor-new-1", [&] {
      std::filesystem::remove(hidden);
      std::filesystem::create_symlink(secret, hidden);
    });
    BoardDirectory board(board_files.board_path(), twin);
    BoardWork work(board);
    StepRecorder recorder;
    work.set_progress(&recorder);
    work.BeginUnit();
    EXPECT_EQ(c.step(work), WorkOutcome::kFailed);
    EXPECT_TRUE(work.unit_failed());
    EXPECT_EQ(work.RollBackUnit().error, 0);

    const std::filesystem::path nine = board_files.board_path() / "BULLET9.BBS";
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(nine)));
    EXPECT_EQ(board_files.ReadFile("BULLET9.BBS"), "old nine");
    EXPECT_EQ(board_files.ReadFile("BULLET3.BBS"), "three");
    EXPECT_TRUE(std::filesystem::is_symlink(hidden));
    EXPECT_EQ(board_files.FileNames(),
              (std::vector<std::string>{".BULLET9.BBS.kesmor-new-1", "BULLET3.BBS", "BULLET9.BBS",
                                        "NEWS.TXT"}));
  }
}

// One source for both of a bulletin's files is read from one descriptor: swapped between the two
// installs, both still get the same bytes. An install after any other step opens the name anew.
TEST_F(BoardWorkTest, ASourceCopiedTwiceInARowIsReadFromOneDescriptor) {
  Write("NEWS.TXT", "first");
  auto swap_source = [&](const std::string& bytes) {
    Write("NEWER.TXT", bytes);
    std::filesystem::rename(files_.board_path() / "NEWER.TXT", files_.board_path() / "NEWS.TXT");
  };
  work_.BeginUnit();
  work_.Install("BULLET9.BBS", {"NEWS.TXT"}, "\x0c\r\n");
  swap_source("second");
  work_.Install("BULLET9.CLR", {"news.txt"}, "ANSI\r\n");
  work_.Install("TEMP.BBS", {"NEWS.TXT"});
  work_.Remove("NOTHING");
  work_.Install("TEMP.CLR", {"NEWS.TXT"});
  work_.CommitUnit();
  EXPECT_EQ(Read("BULLET9.BBS"), "\x0c\r\nfirst");
  EXPECT_EQ(Read("BULLET9.CLR"), "ANSI\r\nfirst");
  EXPECT_EQ(Read("TEMP.BBS"), "first");
  EXPECT_EQ(Read("TEMP.CLR"), "second");
}

// The file a copy or a save replaces gives its permission bits, never its set-ID bits.
TEST_F(BoardWorkTest, AReplacedFileKeepsItsModeButNotItsSetIdBits) {
  Write("NEWS.TXT", "new");
  Write("BULLET5.BBS", "old");
  Write("KESMOR.DAT", "old");
  ::chmod((files_.board_path() / "NEWS.TXT").c_str(), 06755);
  ::chmod((files_.board_path() / "BULLET5.BBS").c_str(), 06750);
  ::chmod((files_.board_path() / "KESMOR.DAT").c_str(), 04664);
  EXPECT_EQ(work_.Install("BULLET5.BBS", {"NEWS.TXT"}), WorkOutcome::kDone);
  DosTextFile data;
  ASSERT_EQ(data.Create(board_, "KESMOR.DAT"), 0);
  ASSERT_EQ(data.Close(), 0);
  for (const auto& [name, mode] : {std::pair{"BULLET5.BBS", 0750u}, {"KESMOR.DAT", 0664u}}) {
    struct stat info;
    ASSERT_EQ(::stat((files_.board_path() / name).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, mode) << name;
  }
  EXPECT_EQ(Read("BULLET5.BBS"), "new");
}

// A directory listing that fails after its first batch (EIO from getdents64) during a step:
// the step fails, the unit is put back, and no exception leaves the board work.
TEST_F(BoardWorkTest, AListingFailingAtItsSecondBatchFailsTheStepAndTheUnitIsPutBack) {
  Write("NEWS.TXT", "news");
  Write("BULLET1.BBS", "one");
  for (int i = 0; i < 40; ++i) Write("OTHER" + std::to_string(i), "");
  const auto before = Files();
  FaultyFileSystem twin;
  board_.set_files(twin);
  twin.FailListingAfter(8, EIO);
  work_.BeginUnit();
  EXPECT_NO_THROW({
    // BULLET1.BBS is there in upper case and needs no listing; BULLET9.BBS does.
    work_.Remove("BULLET1.BBS");
    work_.Install("BULLET9.BBS", {"NEWS.TXT"});
    work_.Remove("NEWS.TXT");
  });
  EXPECT_EQ(recorder_.outcomes(),
            (std::vector<WorkOutcome>{WorkOutcome::kDone, WorkOutcome::kFailed}));
  EXPECT_TRUE(work_.unit_failed());
  EXPECT_EQ(work_.RollBackUnit().error, 0);
  board_.set_files(PosixFiles());
  EXPECT_EQ(Files(), before);
}

}  // namespace
}  // namespace kesmor
