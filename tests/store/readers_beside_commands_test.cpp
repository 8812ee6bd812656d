// Callers' nodes open the board's files while a command works on it. Every name that holds a file
// before and after a command holds one of those two files, whole, at every moment in between: it
// is never missing and never a third file; a name the command creates appears once, a name it
// removes disappears once. The board is looked at between every two file calls of the command (so
// no gap between two calls escapes, whatever the timing), by reader threads in a loop while the
// syncs are slowed, and through a rollback and a recovery after a kill.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "cli/board_change.h"
#include "cli/board_listing.h"
#include "cli/bulletin_view.h"
#include "cli/subcommand.h"
#include "operations/operations.h"
#include "operations/program.h"
#include "shell/main_screen.h"
#include "shell/startup.h"
#include "store/board_recovery.h"
#include "support/board_readers.h"
#include "support/captured_output.h"
#include "support/faulty_file_system.h"
#include "support/headless.h"
#include "support/reorder_bench.h"

namespace kesmor::testing {
namespace {

using Verb = BoardChange::Verb;

// A file's contents, distinct for every file: one line, or that line repeated to `size` bytes.
std::string Content(const std::string& name, std::size_t size) {
  const std::string line = "The text of " + name + " as the board had it\r\n";
  std::string bytes = line;
  while (bytes.size() < size) bytes += line;
  return bytes;
}

// Slots 1, 2, 3 and 6 in use with ANSI files (each file `size` bytes, 0: one line), the menus of
// an earlier exit, and the operator's NEWS.TXT and NEWS.ANS beside them.
void WriteBoard(const TempBoard& board, std::size_t size) {
  board.WriteFile("KESMOR.CFG", "Yes\r\nNo\r\nReaders\r\n0;44;33\r\n0;47;30\r\n");
  std::string table;
  for (int n = 1; n <= 20; ++n) {
    const bool used = n <= 3 || n == 6;
    std::string line = used ? "Bulletin " + std::to_string(n) : "";
    line.resize(30, used ? ' ' : '.');
    table += line + "\r\n";
    if (!used) continue;
    for (const char* extension : {".BBS", ".CLR"}) {
      const std::string name = "BULLET" + std::to_string(n) + extension;
      board.WriteFile(name, Content(name, size));
    }
  }
  board.WriteFile("KESMOR.DAT", table);
  board.WriteFile("BULLETIN.BBS", "old plain menu\r\n");
  board.WriteFile("BULLETIN.CLR", "old ansi menu\r\n");
  board.WriteFile("NEWS.TXT", Content("NEWS.TXT", size));
  board.WriteFile("NEWS.ANS", Content("NEWS.ANS", size));
}

BoardChange Change(Verb verb, std::string what, int first = 0, int second = 0) {
  BoardChange change;
  change.verb = verb;
  change.first = first;
  change.second = second;
  change.what = std::move(what);
  return change;
}

// add or insert N News NEWS.TXT NEWS.ANS.
BoardChange News(Verb verb, int slot) {
  BoardChange change = Change(verb,
                              std::string(verb == Verb::kAdd ? "add " : "insert ") +
                                  std::to_string(slot) + " News NEWS.TXT NEWS.ANS",
                              slot);
  change.description = "News";
  change.plain = "NEWS.TXT";
  change.ansi = "NEWS.ANS";
  return change;
}

BoardChange WithMenus(BoardChange change) {
  change.menus = true;
  change.what += " --menus";
  return change;
}

struct RunEnd {
  int status = 0;
  std::string err;
};

RunEnd RunChange(const std::filesystem::path& board, const BoardChange& change, FileSystem& files) {
  CapturedOutput output;
  SubcommandContext context = output.Context(board);
  context.files = &files;
  const int status = RunBoardChange(context, change);
  return RunEnd{status, output.err()};
}

RunEnd RunChange(const std::filesystem::path& board, const BoardChange& change) {
  return RunChange(board, change, PosixFiles());
}

struct CommandCase {
  std::string name;
  BoardChange command;
  std::vector<BoardChange> earlier = {};  // run before it, unwatched: what an undo takes back
  std::size_t size = 0;                   // each bulletin file's size (0: one line)
  bool no_exchange = false;               // a file system that cannot exchange two names
};

// The twin the command runs through, as the case's file system is.
void Prepare(FaultyFileSystem& twin, const CommandCase& c) {
  if (c.no_exchange) twin.RefuseExchanges(EINVAL);
}

void PrintTo(const CommandCase& c, std::ostream* os) { *os << c.name; }

std::vector<CommandCase> Commands() {
  BoardChange revise = Change(Verb::kRevise, "revise 2 --description Revised --plain NEWS.TXT", 2);
  revise.description = "Revised";
  revise.plain = "NEWS.TXT";
  BoardChange revise_both = revise;
  revise_both.ansi = "NEWS.ANS";
  revise_both.what += " --ansi NEWS.ANS";
  const BoardChange swap = Change(Verb::kSwap, "swap 1 2", 1, 2);
  const BoardChange undo = Change(Verb::kUndo, "undo");
  return {
      {"Add", News(Verb::kAdd, 5)},
      {"AddWithMenus", WithMenus(News(Verb::kAdd, 4))},
      {"Insert", News(Verb::kInsert, 2)},
      {"InsertLarge", News(Verb::kInsert, 1), {}, 1 << 18},
      {"RevisePlain", revise},
      {"ReviseBoth", revise_both},
      {"Delete", Change(Verb::kDelete, "delete 2", 2)},
      {"Swap", swap},
      {"SwapLarge", swap, {}, 1 << 18},
      {"SwapWithMenus", WithMenus(swap)},
      {"SwapWithFree", Change(Verb::kSwap, "swap 3 4", 3, 4)},
      // The two bulletins move through the work files, all made at once.
      {"SwapWithoutExchange", swap, {}, 0, true},
      {"Move", Change(Verb::kMove, "move 6 1", 6, 1)},
      {"Pack", Change(Verb::kPack, "pack")},
      {"PackWithMenus", WithMenus(Change(Verb::kPack, "pack"))},
      {"Menus", Change(Verb::kMenus, "menus")},
      {"UndoOfASwap", undo, {swap}},
      {"UndoOfADelete", undo, {Change(Verb::kDelete, "delete 3", 3)}},
      {"UndoOfAPack", undo, {Change(Verb::kPack, "pack")}},
      {"UndoOfAnAdd", undo, {News(Verb::kAdd, 5)}},
  };
}

// A board of the case in memory (every sync a test slows is slowed on purpose), its earlier
// commands run.
class CaseBoard : public TempBoard {
 public:
  explicit CaseBoard(const CommandCase& c) : TempBoard(StorageBase(BoardStorage::kMemory)) {
    WriteBoard(*this, c.size);
    for (const BoardChange& change : c.earlier) {
      const RunEnd run = RunChange(board_path(), change);
      EXPECT_EQ(run.status, 0) << change.what << ": " << run.err;
    }
  }
};

// Whether the twin's call, by its log line, only reads: it changes no file and no name, so the
// board between the calls on either side of it is the same.
bool Quiet(const std::string& line) {
  const std::string call = line.substr(0, line.find(' '));
  for (const char* reading : {"open", "opendir", "read", "seek", "seekdata", "fstat", "lstat",
                              "stat", "lstat+readlink", "access", "list"}) {
    if (call == reading) return true;
  }
  return false;
}

// Looks at every caller's name just before each call the twin passes on that follows one that may
// have changed something (the first call included): so at every moment between two calls, with
// the board the same as at the last look between the ones that are left out. The moment is named
// by the calls on either side of it and `stage`.
void LookAtEveryCall(FaultyFileSystem& twin, const std::filesystem::path& board, NameTraces& traces,
                     const std::string& stage) {
  twin.OnEveryCall(
      [&board, &traces, stage, count = 0, last = std::string()](const std::string& line) mutable {
        ++count;
        if (count == 1 || !Quiet(last)) {
          const std::string previous =
              count == 1 ? "the start" : "call " + std::to_string(count - 1) + " (" + last + ")";
          traces.RecordBoard(LookAtBoard(board), stage + "between " + previous + " and call " +
                                                     std::to_string(count) + " (" + line + ")");
        }
        last = line;
      });
}

// The board before and after the command when nothing stops it, and the log of its calls.
struct Reference {
  BoardSight before;
  BoardSight after;
  std::vector<std::string> calls;
};

void TakeReference(const CommandCase& c, Reference* reference) {
  CaseBoard board(c);
  reference->before = LookAtBoard(board.board_path());
  FaultyFileSystem twin;
  Prepare(twin, c);
  const RunEnd run = RunChange(board.board_path(), c.command, twin);
  ASSERT_EQ(run.status, 0) << run.err;
  reference->after = LookAtBoard(board.board_path());
  reference->calls = twin.log();
  ASSERT_NE(reference->before, reference->after);
}

std::string CallText(const Reference& reference, int k) {
  const std::size_t at = static_cast<std::size_t>(k - 1);
  return "call " + std::to_string(k) + " (" +
         (at < reference.calls.size() ? reference.calls[at] : std::string("past the last")) + ")";
}

class ReadersBesideCommandTest : public ::testing::TestWithParam<CommandCase> {};

TEST_P(ReadersBesideCommandTest, BetweenAnyTwoCallsEveryNameHoldsItsOldFileOrItsNewOne) {
  const CommandCase& c = GetParam();
  CaseBoard board(c);
  NameTraces traces;
  const BoardSight before = LookAtBoard(board.board_path());
  traces.RecordBoard(before, "before the command");
  FaultyFileSystem twin;
  Prepare(twin, c);
  LookAtEveryCall(twin, board.board_path(), traces, "");
  const RunEnd run = RunChange(board.board_path(), c.command, twin);
  ASSERT_EQ(run.status, 0) << run.err;
  const BoardSight after = LookAtBoard(board.board_path());
  traces.RecordBoard(after, "after the command");
  ASSERT_NE(before, after);
  const std::vector<std::string> breaches = traces.Breaches(before, after, Passage::kOnce);
  EXPECT_TRUE(breaches.empty()) << c.command.what << ", " << twin.calls()
                                << " calls:" << Lines(breaches);
  if (c.no_exchange) {
    // The exchange was refused, and a second link of the other bulletin renamed over each name.
    const std::vector<std::string>& log = twin.log();
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const std::string& line) {
      return line.starts_with("rename .BULLET1.BBS.kesmor-new-");
    })) << Lines(log);
  }
}

std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

// What the program's own readers give at one moment, as sights of names: `list` (its output left
// out, for it tells of several files read at different moments) and `show N --raw` and
// `show N --ansi --raw` for every slot in `slots`, a free slot's refusal as a missing name.
BoardSight ProgramReaders(const std::filesystem::path& board, const std::vector<int>& slots) {
  BoardSight sight;
  {
    CapturedOutput output;
    const int status = ListBoard(output.Context(board), false);
    sight["list"] = status == 0 && output.err().empty()
                        ? NameSight{NameSight::Kind::kFile, ""}
                        : NameSight{NameSight::Kind::kOther, "status " + std::to_string(status) +
                                                                 ", " + FirstLine(output.err())};
  }
  for (const int n : slots) {
    for (const bool ansi : {false, true}) {
      CapturedOutput output;
      const int status = ShowBulletin(output.Context(board), n, ansi, true);
      const std::string err = output.err();
      NameSight& seen = sight["show " + std::to_string(n) + (ansi ? " --ansi" : "")];
      if (status == 0 && err.empty()) {
        seen = NameSight{NameSight::Kind::kFile, output.out()};
      } else if (status == exit_status::kRefused &&
                 err == "kesmor: slot " + std::to_string(n) + " is free\n") {
        seen = NameSight{};
      } else {
        seen = NameSight{NameSight::Kind::kOther,
                         "status " + std::to_string(status) + ", " + FirstLine(err)};
      }
    }
  }
  return sight;
}

// The slots in use before or after the command, as a table tells them.
std::vector<int> SlotsInUse(const BoardSight& before, const BoardSight& after) {
  std::vector<int> slots;
  for (int n = 1; n <= 20; ++n) {
    for (const BoardSight* table : {&before, &after}) {
      const NameSight& data_file = table->at("KESMOR.DAT");
      const std::size_t at = static_cast<std::size_t>(n - 1) * 32;
      if (data_file.bytes.size() >= at + 30 &&
          data_file.bytes.substr(at, 30) != std::string(30, '.')) {
        slots.push_back(n);
        break;
      }
    }
  }
  return slots;
}

// `list` and `show` between any two calls never fail and never find a file missing: a slot in use
// at both ends shows its bulletin from before or from after, a slot freed shows its bulletin until
// it is free.
TEST_P(ReadersBesideCommandTest, TheProgramsOwnReadersNeverTripBetweenAnyTwoCalls) {
  const CommandCase& c = GetParam();
  Reference reference;
  ASSERT_NO_FATAL_FAILURE(TakeReference(c, &reference));
  const std::vector<int> slots = SlotsInUse(reference.before, reference.after);
  CaseBoard board(c);
  const BoardSight before = ProgramReaders(board.board_path(), slots);
  NameTraces traces;
  traces.RecordBoard(before, "before the command");
  FaultyFileSystem twin;
  Prepare(twin, c);
  twin.OnEveryCall([&, count = 0, last = std::string()](const std::string& line) mutable {
    ++count;
    if (count > 1 && !Quiet(last)) {
      traces.RecordBoard(ProgramReaders(board.board_path(), slots),
                         "between call " + std::to_string(count - 1) + " (" + last + ") and call " +
                             std::to_string(count) + " (" + line + ")");
    }
    last = line;
  });
  const RunEnd run = RunChange(board.board_path(), c.command, twin);
  ASSERT_EQ(run.status, 0) << run.err;
  const BoardSight after = ProgramReaders(board.board_path(), slots);
  traces.RecordBoard(after, "after the command");
  const std::vector<std::string> breaches = traces.Breaches(before, after, Passage::kOnce);
  EXPECT_TRUE(breaches.empty()) << c.command.what << ":" << Lines(breaches);
}

// How long the twin holds a call back before it makes it, as a slow disk would: 5 ms for every
// sync, 1 ms for every call that names a file anew (rename, link, unlink, and any other that
// changes the directory), nothing for reading and writing the files' bytes.
std::chrono::microseconds Slowed(const std::string& line) {
  const std::string call = line.substr(0, line.find(' '));
  if (call == "sync" || call == "syncdir") return std::chrono::milliseconds(5);
  if (Quiet(line)) return std::chrono::microseconds(0);
  for (const char* bytes : {"write", "copyrange", "create", "chmod", "close", "openlock", "lock"}) {
    if (call == bytes) return std::chrono::microseconds(0);
  }
  return std::chrono::milliseconds(1);
}

TEST_P(ReadersBesideCommandTest, ReadersInALoopNeverMissANameWhileTheDiskIsSlow) {
  const CommandCase& c = GetParam();
  CaseBoard board(c);
  const BoardSight before = LookAtBoard(board.board_path());
  FaultyFileSystem twin;
  Prepare(twin, c);
  int slowed = 0;
  const ReaderThreads* watching = nullptr;
  const std::size_t round = CallerNames().size();
  twin.OnEveryCall([&slowed, &watching, round](const std::string& line) {
    const std::chrono::microseconds delay = Slowed(line);
    if (delay.count() == 0) return;
    // At the unit's first slowed call the readers go round every name a few times, however slow
    // the machine, before the command goes on.
    if (slowed++ == 0 && watching != nullptr) {
      const std::size_t from = watching->looks();
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (watching->looks() < from + 3 * round && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    }
    std::this_thread::sleep_for(delay);
  });
  ReaderThreads readers(board.board_path(), 3);
  watching = &readers;
  const RunEnd run = RunChange(board.board_path(), c.command, twin);
  readers.Stop();
  ASSERT_EQ(run.status, 0) << run.err;
  const BoardSight after = LookAtBoard(board.board_path());
  ASSERT_NE(before, after);
  ASSERT_GT(slowed, 0);
  // The readers went round every name several times while the command ran.
  EXPECT_GE(readers.looks(), CallerNames().size() * 3);
  const std::vector<std::string> breaches = readers.Breaches(before, after, Passage::kOnce);
  EXPECT_TRUE(breaches.empty()) << c.command.what << ", " << breaches.size()
                                << " breaches:" << Lines(breaches);
}

INSTANTIATE_TEST_SUITE_P(Commands, ReadersBesideCommandTest, ::testing::ValuesIn(Commands()),
                         CaseName());

// The commands a fault or a kill is tried at every call of: one of each way the unit moves files.
std::vector<CommandCase> StoppedCommands() {
  std::vector<CommandCase> chosen;
  for (const CommandCase& c : Commands()) {
    for (const char* name : {"Add", "Insert", "Delete", "Swap", "SwapWithoutExchange", "Move",
                             "Pack", "Menus", "SwapWithMenus", "UndoOfASwap"}) {
      if (c.name == name) chosen.push_back(c);
    }
  }
  return chosen;
}

class ReadersBesideStoppedCommandTest : public ::testing::TestWithParam<CommandCase> {};

// A call failing part way puts the unit back (or, when the put-back cannot finish, leaves it to
// the next start, which is run then): through all of it every name that holds a file at both ends
// holds its file from before or its file from after, at every call.
TEST_P(ReadersBesideStoppedCommandTest, AFailingCallsRollbackKeepsEveryNameHeld) {
  const CommandCase& c = GetParam();
  Reference reference;
  ASSERT_NO_FATAL_FAILURE(TakeReference(c, &reference));
  const int last = static_cast<int>(reference.calls.size());
  int rolled_back = 0;
  for (int k = 1; k <= last; ++k) {
    // A failing call that only reads stops the unit as the changing call after it would.
    if (Quiet(reference.calls[static_cast<std::size_t>(k - 1)])) continue;
    CaseBoard board(c);
    const std::string fault = CallText(reference, k) + " failing with EIO";
    NameTraces traces;
    const BoardSight before = LookAtBoard(board.board_path());
    ASSERT_EQ(before, reference.before);
    traces.RecordBoard(before, "before the command");
    RunEnd run;
    {
      FaultyFileSystem twin;
      Prepare(twin, c);
      twin.FailCall(k, EIO);
      LookAtEveryCall(twin, board.board_path(), traces, "");
      run = RunChange(board.board_path(), c.command, twin);
    }
    if (run.status != 0 && run.err.starts_with("Runtime error")) {
      FaultyFileSystem twin;
      LookAtEveryCall(twin, board.board_path(), traces, "recovering, ");
      const RunEnd recover = RunChange(board.board_path(), Change(Verb::kRecover, "recover"), twin);
      ASSERT_EQ(recover.status, 0) << fault << ": " << recover.err;
    }
    const BoardSight end = LookAtBoard(board.board_path());
    traces.RecordBoard(end, "at the end");
    ASSERT_TRUE(end == reference.before || end == reference.after) << fault << ": " << run.err;
    if (run.status != 0 && end == reference.before) ++rolled_back;
    const std::vector<std::string> breaches =
        traces.Breaches(reference.before, end, Passage::kThereAndBack, reference.after);
    EXPECT_TRUE(breaches.empty()) << c.command.what << ", " << fault << ":" << Lines(breaches);
  }
  EXPECT_GT(rolled_back, 0);
}

// Runs the command in a child whose file system ends it at call k; true when the twin ended it.
bool KilledAtCall(const std::filesystem::path& board, const CommandCase& c, int k) {
  const pid_t child = ::fork();
  if (child == 0) {
    FaultyFileSystem twin;
    Prepare(twin, c);
    twin.EndAtCall(k);
    ::_exit(RunChange(board, c.command, twin).status == 0 ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == kEndedAtCall;
}

// A kill at any call leaves every name held, and the next start's recovery, looked at between any
// two of its calls, keeps it so while it finishes or rolls back the unit.
TEST_P(ReadersBesideStoppedCommandTest, AKillAndTheRecoveryAfterItKeepEveryNameHeld) {
  const CommandCase& c = GetParam();
  Reference reference;
  ASSERT_NO_FATAL_FAILURE(TakeReference(c, &reference));
  const int last = static_cast<int>(reference.calls.size());
  int rolled_back = 0;
  int finished = 0;
  for (int k = 2; k <= last; ++k) {
    // A kill leaves the board as the last call that changed something left it.
    if (Quiet(reference.calls[static_cast<std::size_t>(k - 2)])) continue;
    CaseBoard board(c);
    const std::string kill = "killed at " + CallText(reference, k);
    NameTraces traces;
    traces.RecordBoard(LookAtBoard(board.board_path()), "before the command");
    ASSERT_TRUE(KilledAtCall(board.board_path(), c, k)) << kill;
    traces.RecordBoard(LookAtBoard(board.board_path()), "the kill");
    FaultyFileSystem twin;
    LookAtEveryCall(twin, board.board_path(), traces, "recovering, ");
    const RunEnd recover = RunChange(board.board_path(), Change(Verb::kRecover, "recover"), twin);
    ASSERT_EQ(recover.status, 0) << kill << ": " << recover.err;
    const BoardSight end = LookAtBoard(board.board_path());
    traces.RecordBoard(end, "at the end");
    if (end == reference.before) {
      ++rolled_back;
    } else {
      ++finished;
      ASSERT_EQ(end, reference.after) << kill;
    }
    const std::vector<std::string> breaches =
        traces.Breaches(reference.before, end, Passage::kThereAndBack, reference.after);
    EXPECT_TRUE(breaches.empty()) << c.command.what << ", " << kill << ":" << Lines(breaches);
  }
  EXPECT_GT(rolled_back, 0);
  EXPECT_GT(finished, 0);
}

INSTANTIATE_TEST_SUITE_P(Commands, ReadersBesideStoppedCommandTest,
                         ::testing::ValuesIn(StoppedCommands()), CaseName());

// The same at the keys, where the program holds the board open between commands: C, the exit's
// save with its menus, and a command of the table.
struct KeysCase {
  std::string name;
  std::string pattern;  // ReorderBench::PutPattern
  std::function<void(ScriptedKeyboard&)> keys;
  std::function<void(Program&)> run;
};

void PrintTo(const KeysCase& c, std::ostream* os) { *os << c.name; }

void ExitWithMenus(Program& program) {
  program.session.data_changed = true;
  ShutDown(program);
}

class ReadersBesideKeysTest : public ::testing::TestWithParam<KeysCase> {};

TEST_P(ReadersBesideKeysTest, BetweenAnyTwoCallsEveryNameHoldsItsOldFileOrItsNewOne) {
  const KeysCase& c = GetParam();
  // The program holds files open through the twin until the bench goes.
  FaultyFileSystem twin;
  ReorderBench bench(true, BoardStorage::kMemory);
  bench.PutPattern(c.pattern);
  bench.WriteFile("KESMOR.DAT", DataFileBytes(bench.program().session.table));
  bench.WriteFile("BULLETIN.BBS", "old plain menu\r\n");
  bench.WriteFile("BULLETIN.CLR", "old ansi menu\r\n");
  bench.WriteFile("NEW.TXT", "new plain text\r\n");
  bench.WriteFile("NEW.ANS", "new ansi text\r\n");
  NameTraces traces;
  const BoardSight before = LookAtBoard(bench.board_path());
  traces.RecordBoard(before, "before the command");
  LookAtEveryCall(twin, bench.board_path(), traces, "");
  bench.program().session.board.set_files(twin);
  c.keys(bench.keyboard());
  c.run(bench.program());
  bench.program().session.board.set_files(PosixFiles());
  twin.OnEveryCall(nullptr);
  const BoardSight after = LookAtBoard(bench.board_path());
  traces.RecordBoard(after, "after the command");
  ASSERT_NE(before, after);
  const std::vector<std::string> breaches = traces.Breaches(before, after, Passage::kOnce);
  EXPECT_TRUE(breaches.empty()) << twin.calls() << " calls:" << Lines(breaches);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, ReadersBesideKeysTest,
    ::testing::Values(
        KeysCase{"CreateMenus", "xx.x", [](ScriptedKeyboard&) {}, CreateMenus},
        KeysCase{"ExitWithMenus", "xx.x", [](ScriptedKeyboard& k) { k.Type("Y"); }, ExitWithMenus},
        KeysCase{"Insert", "xxx",
                 [](ScriptedKeyboard& k) { k.Line("2").Line("New one").Line("NEW.TXT").Line(""); },
                 InsertBulletin},
        KeysCase{"Swap", "xx.x", [](ScriptedKeyboard& k) { k.Line("1").Line("4"); }, SwapBulletins},
        KeysCase{"Pack", ".x..x.x", [](ScriptedKeyboard&) {}, PackBulletins}),
    CaseName());

}  // namespace
}  // namespace kesmor::testing
