// Every operation's unit stopped at each of its file calls, by a kill or by a failing call, then
// the board recovered as the next start does: the board is the one before or the one after.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "operations/operations.h"
#include "operations/program.h"
#include "shell/main_screen.h"
#include "shell/startup.h"
#include "store/board_recovery.h"
#include "store/hidden_names.h"
#include "store/unit_journal.h"
#include "support/faulty_file_system.h"
#include "support/reorder_bench.h"

namespace kesmor::testing {
namespace {

using Picture = std::vector<std::pair<std::string, std::string>>;

struct OperationCase {
  std::string name;
  bool ansi_files;
  std::string pattern;  // ReorderBench::PutPattern
  std::function<void(ScriptedKeyboard&)> keys;
  std::function<void(Program&)> run;
  bool stale_work_files = false;  // TEMP.BBS, TEMP.CLR, TFILE and HEADER left from before
  bool others_board = false;      // every file the board user's (nobody's), open to its group
};

void PrintTo(const OperationCase& c, std::ostream* os) { *os << c.name; }

void ExitWithMenus(Program& program) {
  program.session.data_changed = true;
  ShutDown(program);
}

std::vector<OperationCase> Operations() {
  return {
      {"Add", true, "xx",
       [](ScriptedKeyboard& k) { k.Line("5").Line("New one").Line("NEW.TXT").Line("NEW.ANS"); },
       AddBulletin},
      {"AddPlain", false, "xx",
       [](ScriptedKeyboard& k) { k.Line("3").Line("New one").Line("NEW.TXT"); }, AddBulletin},
      {"Insert", true, "xxx",
       [](ScriptedKeyboard& k) { k.Line("2").Line("New one").Line("NEW.TXT").Line(""); },
       InsertBulletin},
      {"Revise", true, "xx",
       [](ScriptedKeyboard& k) { k.Line("2").Line("Revised").Line("NEW.TXT").Line("NEW.ANS"); },
       ReviseEntry},
      {"Delete", true, "xxx", [](ScriptedKeyboard& k) { k.Line("2").Type("Y"); }, DeleteBulletin},
      {"Swap", true, "xx.x", [](ScriptedKeyboard& k) { k.Line("1").Line("4"); }, SwapBulletins},
      {"SwapWithFree", true, "xx.x", [](ScriptedKeyboard& k) { k.Line("3").Line("2"); },
       SwapBulletins},
      {"Move", true, "xxxx", [](ScriptedKeyboard& k) { k.Line("4").Line("1"); }, MoveBulletin},
      {"Pack", true, ".x..x.x", [](ScriptedKeyboard&) {}, PackBulletins},
      {"ExitWithMenus", true, "xx.x", [](ScriptedKeyboard& k) { k.Type("Y"); }, ExitWithMenus},
      {"SwapWithStaleWorkFiles", true, "xx.x", [](ScriptedKeyboard& k) { k.Line("1").Line("4"); },
       SwapBulletins, true},
      {"AddWithStaleWorkFiles", true, "xx",
       [](ScriptedKeyboard& k) { k.Line("5").Line("New one").Line("NEW.TXT").Line(""); },
       AddBulletin, true},
      {"ExitPlainMenu", false, "xx.x", [](ScriptedKeyboard& k) { k.Type("Y"); }, ExitWithMenus},
      {"CreateMenus", true, "xx.x", [](ScriptedKeyboard&) {}, CreateMenus},
      // Run as root on a board whose files belong to another user: the unit's own files carry
      // that user's ownership, and the next start must still know them for the program's.
      {"SwapOnAnotherUsersBoard", true, "xx.x", [](ScriptedKeyboard& k) { k.Line("1").Line("4"); },
       SwapBulletins, true, true},
      {"AddOnAnotherUsersBoard", true, "xx",
       [](ScriptedKeyboard& k) { k.Line("5").Line("New one").Line("NEW.TXT").Line("NEW.ANS"); },
       AddBulletin, false, true},
      {"PackOnAnotherUsersBoard", true, ".x..x.x", [](ScriptedKeyboard&) {}, PackBulletins, false,
       true},
  };
}

// A board as the command loop has it: bulletins of distinct contents, KESMOR.DAT matching the
// table, the menus of an earlier exit and the files an operator names.
void PrepareBoard(ReorderBench& bench, const OperationCase& c) {
  bench.PutPattern(c.pattern);
  bench.WriteFile(kDataFileName, DataFileBytes(bench.program().session.table));
  bench.WriteFile("BULLETIN.BBS", "old plain menu\r\n");
  bench.WriteFile("BULLETIN.CLR", "old ansi menu\r\n");
  bench.WriteFile("NEW.TXT", "new plain text\r\n");
  bench.WriteFile("NEW.ANS", "new ansi text\r\n");
  if (c.stale_work_files) {
    for (const char* name : {"TEMP.BBS", "TEMP.CLR", "TFILE", "HEADER"}) {
      bench.WriteFile(name, std::string("stale ") + name + "\r\n");
    }
  }
  if (!c.ansi_files) {
    // Left as they are by a board without ANSI files.
    bench.RemoveFile("BULLETIN.CLR");
  }
  if (c.others_board) {
    for (const auto& entry : std::filesystem::directory_iterator(bench.board_path())) {
      ASSERT_EQ(::chown(entry.path().c_str(), 65534, 65534), 0);
      ASSERT_EQ(::chmod(entry.path().c_str(), 0664), 0);
    }
  }
}

std::string ReadWhole(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

bool HasHiddenFile(const Picture& picture) {
  for (const auto& [name, bytes] : picture) {
    if (name.starts_with(".")) return true;
  }
  return false;
}

// Runs the case in a child on the bench's board, the twin ending the child at call `end_at`
// (0: never). Gives true when the operation ran to its end.
bool RunInChild(ReorderBench& bench, const OperationCase& c, int end_at) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    FaultyFileSystem twin;
    twin.EndAtCall(end_at);
    bench.program().session.board.set_files(twin);
    c.keys(bench.keyboard());
    try {
      c.run(bench.program());
    } catch (...) {
      ::_exit(1);
    }
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status));
  const int code = WEXITSTATUS(status);
  EXPECT_TRUE(code == 0 || code == kEndedAtCall) << "status " << code << " at call " << end_at;
  return code == 0;
}

// The board's files before the case's operation and after it has run untouched, in a child.
void PictureUntouchedRun(const OperationCase& c, Picture& before, Picture& after) {
  ReorderBench bench(c.ansi_files, BoardStorage::kMemory);
  PrepareBoard(bench, c);
  before = bench.Files();
  ASSERT_TRUE(RunInChild(bench, c, 0));
  after = bench.Files();
}

class StoppedUnitTest : public ::testing::TestWithParam<OperationCase> {};

TEST_P(StoppedUnitTest, AKillAtAnyCallLeavesTheBoardBeforeOrAfter) {
  const OperationCase& c = GetParam();
  if (c.others_board && ::geteuid() != 0) GTEST_SKIP() << "needs root to give files away";
  Picture before;
  Picture after;
  ASSERT_NO_FATAL_FAILURE(PictureUntouchedRun(c, before, after));
  ASSERT_NE(before, after);
  ASSERT_FALSE(HasHiddenFile(after));

  int seen_before = 0;
  int seen_after = 0;
  for (int k = 1;; ++k) {
    ASSERT_LT(k, 2000) << "the operation never completes";
    ReorderBench bench(c.ansi_files, BoardStorage::kMemory);
    PrepareBoard(bench, c);
    const bool completed = RunInChild(bench, c, k);
    RecoverBoard(BoardDirectory(bench.board_path()));
    const Picture recovered = bench.Files();
    if (recovered == before) {
      ++seen_before;
    } else {
      ++seen_after;
      ASSERT_EQ(recovered, after) << "killed at call " << k;
    }
    if (completed) break;
  }
  // Kills before the commit record roll back, later ones finish.
  EXPECT_GT(seen_before, 0);
  EXPECT_GT(seen_after, 0);
}

TEST_P(StoppedUnitTest, AFailingCallIsPutBackOrReportedAndTheNextStartRecovers) {
  const OperationCase& c = GetParam();
  if (c.others_board && ::geteuid() != 0) GTEST_SKIP() << "needs root to give files away";
  Picture before;
  Picture after;
  ASSERT_NO_FATAL_FAILURE(PictureUntouchedRun(c, before, after));
  struct Fault {
    int error;
    bool lasting;    // every later call fails too
    bool put_backs;  // and every put-back fails
  };
  for (const Fault fault : {Fault{EIO, false, false}, Fault{ENOSPC, false, false},
                            Fault{EIO, true, false}, Fault{ENOSPC, false, true}}) {
    for (int k = 1;; ++k) {
      ASSERT_LT(k, 2000) << "the operation never completes";
      FaultyFileSystem twin;
      ReorderBench bench(c.ansi_files, BoardStorage::kMemory);
      PrepareBoard(bench, c);
      if (fault.lasting) {
        twin.FailFromCall(k, fault.error);
      } else {
        twin.FailCall(k, fault.error);
      }
      if (fault.put_backs) twin.FailPutBacks(EIO);
      bench.program().session.board.set_files(twin);
      c.keys(bench.keyboard());
      bool ended = false;
      try {
        c.run(bench.program());
      } catch (const ProgramEnd& end) {
        ended = true;
        EXPECT_TRUE(end.report.starts_with("Runtime error")) << end.report;
      }
      ended = ended || bench.program().session.work.deferred_failure().error != 0;
      const bool reached = twin.calls() >= k;
      const std::string call = reached ? twin.log()[static_cast<std::size_t>(k - 1)] : "";
      bench.program().session.board.set_files(PosixFiles());
      const Picture left = bench.Files();
      if (!ended) {
        // Put back with the tone, or the failure came too late to matter; no journal stays.
        EXPECT_FALSE(HasHiddenFile(left)) << "call " << k << ": " << call;
        if (left == before && reached) {
          EXPECT_FALSE(bench.log().events().empty()) << "silent at call " << k << ": " << call;
        } else {
          EXPECT_EQ(left, after) << "call " << k << ": " << call;
        }
      }
      RecoverBoard(BoardDirectory(bench.board_path()));
      const Picture recovered = bench.Files();
      EXPECT_TRUE(recovered == before || recovered == after) << "call " << k << ": " << call;
      if (!reached) break;
    }
  }
}

// Every name the program writes in the board directory besides the board's own.
std::vector<std::string> ProgramNames() {
  std::vector<std::string> names = {"KESMOR.DAT", "BULLETIN.BBS", "BULLETIN.CLR", "TEMP.BBS",
                                    "TEMP.CLR",   "TFILE",        "HEADER"};
  for (int n = 1; n <= kSlotCount; ++n) {
    names.push_back("BULLET" + std::to_string(n) + ".BBS");
    names.push_back("BULLET" + std::to_string(n) + ".CLR");
  }
  return names;
}

TEST_P(StoppedUnitTest, SymlinksPlantedAtEveryHiddenNameAreNeverFollowed) {
  const OperationCase& c = GetParam();
  if (c.others_board && ::geteuid() != 0) GTEST_SKIP() << "needs root to give files away";
  Picture after;
  {
    ReorderBench bench(c.ansi_files, BoardStorage::kMemory);
    PrepareBoard(bench, c);
    ASSERT_TRUE(RunInChild(bench, c, 0));
    after = bench.Files();
  }
  TempDirectory outside;
  const std::filesystem::path target = outside.path() / "precious";
  { std::ofstream(target, std::ios::binary) << "outside the board\n"; }

  ReorderBench bench(c.ansi_files, BoardStorage::kMemory);
  PrepareBoard(bench, c);
  std::vector<std::filesystem::path> planted;
  auto plant = [&](const std::filesystem::path& link) {
    std::filesystem::create_symlink(target, link);
    planted.push_back(link);
  };
  for (const std::string& name : ProgramNames()) {
    const std::filesystem::path of = bench.board_path() / name;
    for (unsigned n = 1; n <= 3; ++n) plant(HiddenPath(of, HiddenKind::kNew, n));
    for (unsigned n = 1; n <= 40; ++n) plant(HiddenPath(of, HiddenKind::kKept, n));
  }
  for (unsigned n = 1; n <= 3; ++n) {
    plant(HiddenPath(bench.board_path() / kJournalBase, HiddenKind::kJournal, n));
  }
  c.keys(bench.keyboard());
  c.run(bench.program());

  Picture left;
  for (auto& entry : bench.Files()) {
    if (!std::filesystem::is_symlink(bench.board_path() / entry.first)) left.push_back(entry);
  }
  EXPECT_EQ(left, after);
  for (const std::filesystem::path& link : planted) {
    EXPECT_TRUE(std::filesystem::is_symlink(link)) << link;
  }
  // The next start removes the links, never what they point at.
  RecoverBoard(BoardDirectory(bench.board_path()));
  EXPECT_EQ(bench.Files(), after);
  EXPECT_EQ(ReadWhole(target), "outside the board\n");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(outside.path()),
                          std::filesystem::directory_iterator()),
            1);
}

// Copies every entry of a board directory as it is, its history directory's too: modes, symlinks
// as links, and files of two names as one file of two names.
void CopyBoard(const std::filesystem::path& from, const std::filesystem::path& to) {
  std::vector<std::pair<ino_t, std::filesystem::path>> copied;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(from)) {
    const std::filesystem::path target = to / std::filesystem::relative(entry.path(), from);
    struct stat info;
    ASSERT_EQ(::lstat(entry.path().c_str(), &info), 0);
    if (S_ISDIR(info.st_mode)) {
      std::filesystem::create_directory(target);
      ASSERT_EQ(::chmod(target.c_str(), info.st_mode & 07777), 0);
      continue;
    }
    const auto same = std::find_if(copied.begin(), copied.end(),
                                   [&](const auto& first) { return first.first == info.st_ino; });
    if (same != copied.end()) {
      std::filesystem::create_hard_link(same->second, target);
      continue;
    }
    std::filesystem::copy(entry.path(), target, std::filesystem::copy_options::copy_symlinks);
    if (!S_ISLNK(info.st_mode)) {
      ASSERT_EQ(::chmod(target.c_str(), info.st_mode & 07777), 0);
    }
    copied.emplace_back(info.st_ino, target);
  }
}

// What tells one stopped board from another: every entry's name, mode, link count and bytes (a
// journal's by its records).
std::string BoardKey(const std::filesystem::path& board) {
  std::vector<std::string> entries;
  for (const auto& entry : std::filesystem::directory_iterator(board)) {
    struct stat info;
    EXPECT_EQ(::lstat(entry.path().c_str(), &info), 0);
    std::string key = entry.path().filename().string() + '\0' + std::to_string(info.st_mode) + ' ' +
                      std::to_string(info.st_nlink) + '\0';
    const std::string bytes = S_ISREG(info.st_mode) ? ReadWhole(entry.path()) : "";
    // A journal's random number differs from run to run; its records tell what it says.
    const std::optional<std::vector<JournalRecord>> records =
        entry.path().filename().string().ends_with(".kesmor-journal-1") ? ParseJournal(bytes)
                                                                        : std::nullopt;
    if (records) {
      for (const JournalRecord& record : *records) key += JournalLine(record, 0);
    } else {
      key += bytes;
    }
    entries.push_back(std::move(key) + '\0');
  }
  std::sort(entries.begin(), entries.end());
  std::string key;
  for (const std::string& entry : entries) key += entry;
  return key;
}

// Recovers the board in a child that the twin ends at call `end_at`; true when it finished.
bool RecoverInChild(const std::filesystem::path& board, int end_at) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    FaultyFileSystem twin;
    twin.EndAtCall(end_at);
    try {
      RecoverBoard(BoardDirectory(board, twin));
    } catch (...) {
      ::_exit(1);
    }
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) &&
              (WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == kEndedAtCall));
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The start that recovers is killed too, at each of its own calls, and the one after it finishes.
TEST(StoppedRecoveryTest, AKillDuringRecoveryIsRecoveredByTheNextStart) {
  const OperationCase swap = Operations()[5];
  ASSERT_EQ(swap.name, "Swap");
  Picture before;
  Picture after;
  {
    ReorderBench bench(true, BoardStorage::kMemory);
    PrepareBoard(bench, swap);
    before = bench.Files();
    ASSERT_TRUE(RunInChild(bench, swap, 0));
    after = bench.Files();
  }
  int interrupted = 0;
  std::set<std::string> seen;  // the stopped boards recovered already
  for (int k = 1;; ++k) {
    ASSERT_LT(k, 2000);
    // The board as the kill at call k left it, and a copy of it for each recovery.
    ReorderBench stopped(true, BoardStorage::kMemory);
    PrepareBoard(stopped, swap);
    const bool completed = RunInChild(stopped, swap, k);
    // A kill at a call that changes nothing leaves the board of the kill before it.
    if (!seen.insert(BoardKey(stopped.board_path())).second) {
      if (completed) break;
      continue;
    }
    for (int j = 1;; ++j) {
      ASSERT_LT(j, 2000);
      TempBoard board(stopped.board_path().parent_path());
      ASSERT_NO_FATAL_FAILURE(CopyBoard(stopped.board_path(), board.board_path()));
      const bool recovered = RecoverInChild(board.board_path(), j);
      if (!recovered) ++interrupted;
      RecoverBoard(BoardDirectory(board.board_path()));
      const Picture left = board.Files();
      ASSERT_TRUE(left == before || left == after) << "killed at call " << k << ", then " << j;
      if (recovered) break;
    }
    if (completed) break;
  }
  EXPECT_GT(interrupted, 0);
}

// The break ends the program mid-unit; the put-back on the way out fails: that failure, not the
// break, is what the operator is told, and the journal is left for the next start.
TEST(StoppedUnitBreakTest, APutBackFailingAsABreakEndsTheProgramIsReported) {
  FaultyFileSystem twin;
  ReorderBench bench(true, BoardStorage::kMemory);
  const OperationCase swap = Operations()[5];
  ASSERT_EQ(swap.name, "Swap");
  PrepareBoard(bench, swap);
  const Picture before = bench.Files();
  twin.FailPutBacks(EIO);
  bench.program().session.board.set_files(twin);
  swap.keys(bench.keyboard());
  // After the first of its two exchanges.
  bench.BreakAfterSteps(1);
  try {
    swap.run(bench.program());
    ADD_FAILURE() << "the break did not end the program";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.status, 255);
  }
  const FileFailure& failure = bench.program().session.work.deferred_failure();
  EXPECT_EQ(RuntimeErrorReport(failure.error, failure.place),
            "Runtime error 162 at 0140:0800.\r\n");
  EXPECT_TRUE(HasHiddenFile(bench.Files()));
  RecoverBoard(BoardDirectory(bench.board_path()));
  EXPECT_EQ(bench.Files(), before);
}

INSTANTIATE_TEST_SUITE_P(Operations, StoppedUnitTest, ::testing::ValuesIn(Operations()),
                         CaseName());

}  // namespace
}  // namespace kesmor::testing
