// The program's own readers beside a command that works on the board: `check` tells that the board
// is being worked on, and by whom, and reports nothing the running command leaves on its way;
// `history` lists no entry a unit is moving in or dropping; `show` reads one whole file, the old
// or the new, when a command renames a file over the name it opens.
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "board/menu_files.h"
#include "cli/board_change.h"
#include "cli/board_check.h"
#include "cli/board_history_command.h"
#include "cli/bulletin_view.h"
#include "store/board_directory.h"
#include "store/board_history.h"
#include "store/board_lock.h"
#include "store/hidden_names.h"
#include "support/captured_output.h"
#include "support/faulty_file_system.h"
#include "support/frozen_unit.h"
#include "support/headless.h"
#include "support/subcommand_run.h"

namespace kesmor {
namespace {

using testing::CapturedOutput;
using testing::FaultyFileSystem;
using testing::TempBoard;

std::string UserName() {
  const passwd* entry = ::getpwuid(::geteuid());
  return entry != nullptr ? entry->pw_name : std::to_string(::geteuid());
}

// The line check gives first while process `pid` holds the board.
std::string WorkedOnLine(pid_t pid) {
  return "the board is being worked on by process " + std::to_string(pid) + " of user " +
         UserName() +
         ": what a running command leaves on its way is not reported; run kesmor check again once "
         "it is done\n";
}

int Change(const TempBoard& board, BoardChange change) {
  CapturedOutput output;
  const int status = RunBoardChange(output.Context(board.board_path()), change);
  EXPECT_EQ(status, exit_status::kOk) << output.err();
  return status;
}

BoardChange Verb(BoardChange::Verb verb, int first = 0, int second = 0) {
  BoardChange change;
  change.verb = verb;
  change.first = first;
  change.second = second;
  return change;
}

// A clean board with ANSI files on: slots 1 to 3 in use with both their files, the menus written
// by `menus`, whose unit is history entry 1.
class WorkedBoard : public TempBoard {
 public:
  WorkedBoard() {
    WriteFile("KESMOR.CFG", "Y\r\nN\r\nOur board\r\n\r\n\r\n");
    WriteFile("KESMOR.DAT", testing::DataFileOf({"One", "Two", "Three"}));
    for (const char* name : {"BULLET1.BBS", "BULLET1.CLR", "BULLET2.BBS", "BULLET2.CLR",
                             "BULLET3.BBS", "BULLET3.CLR", "NOTES.TXT"}) {
      WriteFile(name, std::string(name) + "\r\n");
    }
    Change(*this, Verb(BoardChange::Verb::kMenus));
  }

  std::filesystem::path history() const { return board_path() / kHistoryDirectoryName; }
  // The history's manifest of entry n.
  std::string Manifest(int n) const {
    for (const auto& item : std::filesystem::directory_iterator(history())) {
      const std::string name = item.path().filename().string();
      if (name.starts_with("entry-" + std::to_string(n) + "-")) return name;
    }
    ADD_FAILURE() << "no entry " << n;
    return "";
  }
  void Link(const std::string& from, const std::string& to) const {
    std::filesystem::create_hard_link(board_path() / from, board_path() / to);
  }
};

struct Check {
  int status;
  std::string out;
  std::string err;
};

Check RunCheck(const TempBoard& board, bool json = false, FileSystem* files = nullptr) {
  CapturedOutput output;
  SubcommandContext context = output.Context(board.board_path());
  if (files != nullptr) context.files = files;
  const int status = CheckBoard(context, json);
  return {status, output.out(), output.err()};
}

// A board as a unit running on it leaves it at one moment, and what of it outlasts the unit.
struct RunningCase {
  const char* name;
  std::function<void(WorkedBoard&)> plant;
  std::string outlasting;  // the findings that are no running command's doing
};

void PrintTo(const RunningCase& c, std::ostream* out) { *out << c.name; }

const std::string kJournal = ".KESMOR.kesmor-journal-1";

class CheckBesideACommandTest : public ::testing::TestWithParam<RunningCase> {};

// The planted state makes findings of its own when no program holds the board (a stopped run's
// leftovers); held, check says who holds it and reports only what outlasts the command, and
// changes nothing.
TEST_P(CheckBesideACommandTest, ReportsWhoWorksOnTheBoardAndNothingTheCommandLeavesOnItsWay) {
  const RunningCase& c = GetParam();
  WorkedBoard board;
  c.plant(board);
  const auto before = board.Files();
  const Check unheld = RunCheck(board);
  EXPECT_EQ(unheld.status, exit_status::kFindings);
  EXPECT_NE(unheld.out, c.outlasting) << "the planted state makes no finding of its own";

  BoardLock lock;
  ASSERT_TRUE(lock.Acquire(BoardDirectory(board.board_path())).taken());
  const Check held = RunCheck(board);
  EXPECT_EQ(held.out, WorkedOnLine(::getpid()) + c.outlasting);
  EXPECT_EQ(held.status, c.outlasting.empty() ? exit_status::kBoardBusy : exit_status::kFindings);
  EXPECT_EQ(held.err, "");
  EXPECT_EQ(board.Files(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CheckBesideACommandTest,
    ::testing::Values(
        // A revise of slot 2 after its new files are written: the originals kept as second names.
        RunningCase{"kept_and_new_files",
                    [](WorkedBoard& b) {
                      b.WriteFile(kJournal, "begin\n");
                      b.Link("BULLET2.BBS", ".BULLET2.BBS.kesmor-kept-1");
                      b.WriteFile(".BULLET2.BBS.kesmor-new-1", "new\r\n");
                      b.WriteFile(".KESMOR.DAT.kesmor-new-1", "new\r\n");
                    },
                    ""},
        // A delete of slot 2 with its files moved aside and KESMOR.DAT not yet replaced.
        RunningCase{"files_gone_before_the_table",
                    [](WorkedBoard& b) {
                      b.WriteFile(kJournal, "begin\n");
                      std::filesystem::rename(b.board_path() / "BULLET2.BBS",
                                              b.board_path() / ".BULLET2.BBS.kesmor-kept-1");
                      std::filesystem::rename(b.board_path() / "BULLET2.CLR",
                                              b.board_path() / ".BULLET2.CLR.kesmor-kept-2");
                    },
                    ""},
        // An add to slot 7 with its file in place, the table and the menus not yet replaced.
        RunningCase{"files_come_before_the_table",
                    [](WorkedBoard& b) {
                      b.WriteFile(kJournal, "begin\n");
                      b.WriteFile("BULLET7.BBS", "seven\r\n");
                    },
                    ""},
        // The table replaced, the menus not yet.
        RunningCase{"menus_behind_the_table",
                    [](WorkedBoard& b) {
                      b.WriteFile(kJournal, "begin\n");
                      b.WriteFile("KESMOR.DAT", testing::DataFileOf({"One", "Two", "Three!"}));
                    },
                    ""},
        // KESMOR.DAT between its kept name and its new one, where a name cannot be replaced in
        // one step.
        RunningCase{"data_file_between_names",
                    [](WorkedBoard& b) {
                      b.WriteFile(kJournal, "begin\n");
                      std::filesystem::rename(b.board_path() / "KESMOR.DAT",
                                              b.board_path() / ".KESMOR.DAT.kesmor-kept-1");
                    },
                    ""},
        // A commit moving its originals into the history ahead of its entry, and dropping entry
        // 1: its manifest gone first, its originals after.
        RunningCase{"history_between_entries",
                    [](WorkedBoard& b) {
                      b.WriteFile(kJournal, "begin\n");
                      b.WriteFile(std::string(kHistoryDirectoryName) + "/2-BULLET1.BBS", "old\r\n");
                      std::filesystem::remove(b.history() / b.Manifest(1));
                    },
                    ""},
        // What is wrong before and after the command is reported all the same.
        RunningCase{"what_outlasts_the_command",
                    [](WorkedBoard& b) {
                      b.WriteFile(kJournal, "begin\n");
                      b.WriteFile("BULLET7.BBS", "seven\r\n");
                      b.RemoveFile("BULLET3.CLR");
                      std::filesystem::create_directory(b.board_path() / "BULLET3.CLR");
                      b.MakeReadOnly("BULLET1.BBS");
                    },
                    "BULLET3.CLR is a directory, not a regular file; move it out of the board "
                    "directory by hand: the board's names are regular files\n"
                    "BULLET1.BBS is read-only: the next command that replaces it fails; make it "
                    "writable (chmod u+w)\n"}),
    [](const ::testing::TestParamInfo<RunningCase>& param) {
      return std::string(param.param.name);
    });

// A lock another process holds (another open file description, in a forked child) is told in the
// JSON report too, with the process and its user; a board with nothing else to report gives the
// status of a board in use.
TEST(CheckBesideACommandTest, TheJsonReportNamesTheProcessThatHoldsTheBoard) {
  WorkedBoard board;
  int ready[2];
  int release[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(release), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    BoardLock lock;
    const char taken = lock.Acquire(BoardDirectory(board.board_path()), false).taken() ? 'y' : 'n';
    char byte = 0;
    if (::write(ready[1], &taken, 1) != 1 || ::read(release[0], &byte, 1) < 0) ::_exit(1);
    ::_exit(0);
  }
  char taken = 0;
  ASSERT_EQ(::read(ready[0], &taken, 1), 1);
  EXPECT_EQ(taken, 'y');
  const Check check = RunCheck(board, /*json=*/true);
  ASSERT_EQ(::write(release[1], "x", 1), 1);
  int child_status = 0;
  ::waitpid(child, &child_status, 0);
  for (int fd : {ready[0], ready[1], release[0], release[1]}) ::close(fd);

  EXPECT_EQ(check.out, "{\"worked_on\":{\"pid\":" + std::to_string(child) + ",\"user\":\"" +
                           UserName() + "\",\"text\":\"the board is being worked on by process " +
                           std::to_string(child) + " of user " + UserName() +
                           ": what a running command leaves on its way is not reported\","
                           "\"fix\":\"run kesmor check again once it is done\"},"
                           "\"findings\":[]}\n");
  EXPECT_EQ(check.status, exit_status::kBoardBusy);
  // Let go, the board is clean again.
  const Check after = RunCheck(board, /*json=*/true);
  EXPECT_EQ(after.out, "{\"findings\":[]}\n");
  EXPECT_EQ(after.status, exit_status::kOk);
}

// A command that runs wholly while check reads the board, between its two looks at the lock,
// leaves the check a board of its before and its after mixed: the board changed meanwhile, so it
// is read again, as it is now.
TEST(CheckBesideACommandTest, ACommandThatRanWhileTheBoardWasReadMakesItReadAgain) {
  WorkedBoard board;
  FaultyFileSystem twin;
  // The listing taken with slot 2's files, KESMOR.DAT read after the delete freed it.
  twin.BeforeCall("open KESMOR.DAT", [&board] {
    BoardChange change = Verb(BoardChange::Verb::kDelete, 2);
    change.menus = true;
    Change(board, change);
  });
  const Check check = RunCheck(board, false, &twin);
  EXPECT_EQ(check.out, "");
  EXPECT_EQ(check.status, exit_status::kOk);
  EXPECT_FALSE(board.FileExists("BULLET2.BBS"));
  EXPECT_EQ(std::count(twin.log().begin(), twin.log().end(), "list"), 2);
}

// A manifest listed and dropped before it is read, and one on its way in (a second name of the
// unit's journal, between the link and the unlink of a move on a file system without an exclusive
// rename), are no entries of the history: neither check nor history reports them as refused.
TEST(HistoryBesideACommandTest, AnEntryBeingDroppedIsNotReportedAsUnreadable) {
  WorkedBoard board;
  const std::string manifest = board.Manifest(1);
  FaultyFileSystem twin;
  twin.BeforeCall("open " + manifest, [&] { std::filesystem::remove(board.history() / manifest); });
  const Check check = RunCheck(board, false, &twin);
  EXPECT_EQ(check.out, "");
  EXPECT_EQ(check.status, exit_status::kOk);
}

TEST(HistoryBesideACommandTest, AnEntryOnItsWayInIsNotListedUntilItHasArrived) {
  WorkedBoard board;
  BoardChange swap = Verb(BoardChange::Verb::kSwap, 1, 2);
  swap.menus = true;
  Change(board, swap);
  // Entry 2 back where its move began: its journal in the board, the manifest its second name.
  std::filesystem::create_hard_link(board.history() / board.Manifest(2),
                                    board.board_path() / kJournal);
  auto history = [&board] {
    CapturedOutput output;
    const int status = ShowHistory(output.Context(board.board_path()), /*json=*/false);
    EXPECT_EQ(status, exit_status::kOk) << output.err();
    return output.out();
  };
  const std::string listed = history();
  EXPECT_TRUE(listed.starts_with("1  ")) << listed;
  EXPECT_EQ(std::count(listed.begin(), listed.end(), '\n'), 1) << listed;

  // Unheld, as a stop between the two calls leaves it: the journal is the board's, for recover.
  const Check unheld = RunCheck(board);
  EXPECT_EQ(unheld.out,
            "an unfinished unit's journal: .KESMOR.kesmor-journal-1; run kesmor recover\n");
  {
    BoardLock lock;
    ASSERT_TRUE(lock.Acquire(BoardDirectory(board.board_path())).taken());
    const Check held = RunCheck(board);
    EXPECT_EQ(held.out, WorkedOnLine(::getpid()));
    EXPECT_EQ(held.status, exit_status::kBoardBusy);
  }

  // Arrived: listed as any other.
  std::filesystem::remove(board.board_path() / kJournal);
  const std::string arrived = history();
  EXPECT_TRUE(arrived.starts_with("2  ")) << arrived;
  EXPECT_EQ(std::count(arrived.begin(), arrived.end(), '\n'), 2) << arrived;
}

// A revise renaming a new file over the bulletin between show's look at the name and its open:
// show looks again and writes the new file whole. A delete between the table's reading and the
// look tells the slot as it is now.
TEST(ShowBesideACommandTest, AFileRenamedOverTheNameIsShownWhole) {
  WorkedBoard board;
  const std::string new_file(200000, 'n');
  board.WriteFile("NEW.TXT", new_file);
  FaultyFileSystem twin;
  twin.BeforeCall("open BULLET1.BBS", [&board] {
    std::filesystem::rename(board.board_path() / "NEW.TXT", board.board_path() / "BULLET1.BBS");
  });
  CapturedOutput output;
  SubcommandContext context = output.Context(board.board_path());
  context.files = &twin;
  EXPECT_EQ(ShowBulletin(context, 1, /*ansi=*/false, /*raw=*/true), exit_status::kOk)
      << output.err();
  EXPECT_EQ(output.out(), new_file);
  EXPECT_EQ(output.err(), "");
}

TEST(ShowBesideACommandTest, ASlotFreedMeanwhileIsToldAsFree) {
  WorkedBoard board;
  FaultyFileSystem twin;
  twin.BeforeCall("lstat BULLET2.BBS",
                  [&board] { Change(board, Verb(BoardChange::Verb::kDelete, 2)); });
  CapturedOutput output;
  SubcommandContext context = output.Context(board.board_path());
  context.files = &twin;
  EXPECT_EQ(ShowBulletin(context, 2, /*ansi=*/false, /*raw=*/true), exit_status::kRefused);
  EXPECT_EQ(output.out(), "");
  EXPECT_EQ(output.err(), "kesmor: slot 2 is free\n");
}

// Slots 2, 4 and 6 in use, a megabyte in each file, and the menus, written by `menus` (history
// entry 1).
void WriteGappedBoard(const TempBoard& board) {
  board.WriteFile("KESMOR.CFG", "Y\r\nN\r\nGapped\r\n\r\n\r\n");
  const std::string free(30, '.');
  board.WriteFile("KESMOR.DAT", testing::DataFileOf({free, "Two", free, "Four", free, "Six"}));
  for (int n : {2, 4, 6}) {
    for (const char* kind : {".BBS", ".CLR"}) {
      board.WriteFile("BULLET" + std::to_string(n) + kind, std::string(1 << 20, kind[1]));
    }
  }
  Change(board, Verb(BoardChange::Verb::kMenus));
}

// The program's check and history, run beside the program's pack stopped at one moment of its
// unit after another (at each new record, and a few times once it is committed, while it moves
// originals into the history and drops the entry before, which one entry of history leaves no
// room for), never report what the pack leaves on its way; once it has ended the board is clean.
TEST(ReadersBesideARunningProgramTest, CheckAndHistoryNeverReportACommandsWayThere) {
  TempBoard board;
  WriteGappedBoard(board);
  testing::RunningSubcommand pack(KESMOR_BINARY, board.board_path(), {"pack", "--menus"}, {},
                                  {"KESMOR_HISTORY=1"});
  const std::string worked_on = WorkedOnLine(pack.pid());
  std::string seen;
  int stops = 0;
  int committed_stops = 0;
  while (testing::StopWhenJournal(pack.pid(), board.board_path(), [&](const std::string& text) {
    if (text.empty()) return false;
    if (text != seen) return true;
    return text.find("committed") != std::string::npos && committed_stops < 4;
  })) {
    seen = testing::JournalText(board.board_path());
    if (seen.find("committed") != std::string::npos) ++committed_stops;
    ++stops;
    const testing::SubcommandEnd check =
        testing::RunSubcommand(KESMOR_BINARY, board.board_path(), {"check"});
    EXPECT_EQ(check.out, worked_on) << "at the journal\n" << seen;
    EXPECT_EQ(check.status, exit_status::kBoardBusy) << check.errors;
    EXPECT_EQ(check.errors, "");
    const testing::SubcommandEnd history =
        testing::RunSubcommand(KESMOR_BINARY, board.board_path(), {"history"});
    EXPECT_EQ(history.status, exit_status::kOk) << history.errors;
    EXPECT_EQ(history.out.find("refused"), std::string::npos) << history.out;
    EXPECT_EQ(history.errors, "");
    ::kill(pack.pid(), SIGCONT);
    ::usleep(300);
  }
  // Where syncs cost nothing the unit may pass in one step, and its commit in none.
  EXPECT_GE(stops, 1);
  EXPECT_EQ(pack.Wait().status, exit_status::kOk);
  const testing::SubcommandEnd check =
      testing::RunSubcommand(KESMOR_BINARY, board.board_path(), {"check", "--json"});
  EXPECT_EQ(check.out, "{\"findings\":[]}\n");
  EXPECT_EQ(check.status, exit_status::kOk) << check.errors;
}

}  // namespace
}  // namespace kesmor
