// A changing subcommand, and undo itself, with the history on and full to its bound: a kill or a
// failing call at any of its file calls leaves the board and the history both as they were before
// the command or both as they are after it, never one of each, once the next start has recovered;
// and undo then takes back what the history says was done last.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "cli/board_change.h"
#include "store/board_history.h"
#include "store/hidden_names.h"
#include "support/captured_output.h"
#include "support/faulty_file_system.h"
#include "support/headless.h"

namespace kesmor::testing {
namespace {

// KESMOR_HISTORY=3.
constexpr HistoryBounds kBounds{3, kDefaultHistoryBounds.bytes};

std::string ReadWhole(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The board and its history as a test tells them apart: every board entry's name, mode and bytes
// (the lock and the history directory left out), and every name in the history with an original's
// bytes (a manifest by its name alone: it holds a time and a random number).
struct Snapshot {
  std::vector<std::string> board;
  std::vector<std::string> history;

  bool operator==(const Snapshot&) const = default;
  int entries() const {
    return static_cast<int>(std::count_if(history.begin(), history.end(), [](const auto& line) {
      return line.starts_with("entry-");
    }));
  }
};

// The start of a snapshot line, line ends shown, for a failure message.
std::string Shown(const std::string& line) {
  constexpr std::size_t kMost = 48;
  std::string shown;
  for (const char c : line.substr(0, kMost)) {
    if (c == '\r') {
      shown += "\\r";
    } else if (c == '\n') {
      shown += "\\n";
    } else {
      shown += c;
    }
  }
  return line.size() > kMost ? shown + "... (" + std::to_string(line.size()) + " bytes)" : shown;
}

void PrintTo(const Snapshot& snapshot, std::ostream* os) {
  *os << "\n  board:";
  for (const std::string& line : snapshot.board) *os << "\n    " << Shown(line);
  *os << "\n  history:";
  for (const std::string& line : snapshot.history) *os << "\n    " << Shown(line);
}

Snapshot Take(const std::filesystem::path& board) {
  Snapshot snapshot;
  for (const auto& entry : std::filesystem::directory_iterator(board)) {
    const std::string name = entry.path().filename().string();
    if (name == kLockFileName || name == kHistoryDirectoryName) continue;
    struct stat info;
    EXPECT_EQ(::lstat(entry.path().c_str(), &info), 0);
    char mode[16];
    std::snprintf(mode, sizeof mode, "%o", static_cast<unsigned>(info.st_mode));
    snapshot.board.push_back(name + " " + mode + " " + ReadWhole(entry.path()));
  }
  const std::filesystem::path history = board / kHistoryDirectoryName;
  if (std::filesystem::is_directory(history)) {
    for (const auto& entry : std::filesystem::directory_iterator(history)) {
      const std::string name = entry.path().filename().string();
      // A manifest by its number: the bytes its name gives are what its originals take that no
      // board file shares, which depends on whether the command could link or had to copy.
      const std::optional<HistoryName> parsed = ParseHistoryName(name);
      if (parsed && parsed->kind == HistoryName::Kind::kEntry) {
        snapshot.history.push_back("entry-" + std::to_string(parsed->number));
      } else {
        snapshot.history.push_back(name + " " + ReadWhole(entry.path()));
      }
    }
  }
  std::sort(snapshot.board.begin(), snapshot.board.end());
  std::sort(snapshot.history.begin(), snapshot.history.end());
  return snapshot;
}

// Slots 1, 2, 3 and 6 in use with ANSI files, the menus of an earlier exit, and the operator's
// NEWS.TXT and NEWS.ANS beside them.
void WriteBoard(const TempBoard& board) {
  board.WriteFile("KESMOR.CFG", "Yes\r\nNo\r\nHistory test\r\n0;44;33\r\n0;47;30\r\n");
  std::string table;
  for (int n = 1; n <= 20; ++n) {
    const bool used = n <= 3 || n == 6;
    std::string line = used ? "Bulletin " + std::to_string(n) : "";
    line.resize(30, used ? ' ' : '.');
    table += line + "\r\n";
    if (used) {
      board.WriteFile("BULLET" + std::to_string(n) + ".BBS", "plain " + std::to_string(n) + "\r\n");
      board.WriteFile("BULLET" + std::to_string(n) + ".CLR", "ansi " + std::to_string(n) + "\r\n");
    }
  }
  board.WriteFile("KESMOR.DAT", table);
  board.WriteFile("BULLETIN.BBS", "old plain menu\r\n");
  board.WriteFile("BULLETIN.CLR", "old ansi menu\r\n");
  board.WriteFile("NEWS.TXT", "news\r\n");
  board.WriteFile("NEWS.ANS", "ansi news\r\n");
}

BoardChange Change(BoardChange::Verb verb, std::string what, int first = 0, int second = 0) {
  BoardChange change;
  change.verb = verb;
  change.first = first;
  change.second = second;
  change.what = std::move(what);
  return change;
}

BoardChange Described(int slot, std::string description) {
  BoardChange change =
      Change(BoardChange::Verb::kRevise, "revise " + std::to_string(slot) + " --description", slot);
  change.description = std::move(description);
  return change;
}

struct RunEnd {
  int status = 0;
  std::string out;
  std::string err;
};

RunEnd RunChange(const std::filesystem::path& board, const BoardChange& change,
                 FileSystem& files = PosixFiles()) {
  CapturedOutput output;
  SubcommandContext context = output.Context(board);
  context.files = &files;
  context.history = kBounds;
  const int status = RunBoardChange(context, change);
  return RunEnd{status, output.out(), output.err()};
}

RunEnd Recover(const std::filesystem::path& board) {
  return RunChange(board, Change(BoardChange::Verb::kRecover, "recover"));
}

struct KillCase {
  std::string name;
  BoardChange third;    // the newest of the three entries the history holds before the command
  BoardChange command;  // what is stopped
};

void PrintTo(const KillCase& c, std::ostream* os) { *os << c.name; }

std::vector<KillCase> Cases() {
  using Verb = BoardChange::Verb;
  const BoardChange revise_six = Described(6, "Sixth revised");
  BoardChange add = Change(Verb::kAdd, "add 5 News NEWS.TXT NEWS.ANS", 5);
  add.description = "News";
  add.plain = "NEWS.TXT";
  add.ansi = "NEWS.ANS";
  BoardChange revise = Change(Verb::kRevise, "revise 2 --plain NEWS.TXT", 2);
  revise.plain = "NEWS.TXT";
  const BoardChange undo = Change(Verb::kUndo, "undo");
  return {
      {"Swap", revise_six, Change(Verb::kSwap, "swap 1 2", 1, 2)},
      {"Delete", revise_six, Change(Verb::kDelete, "delete 3", 3)},
      {"AddTwoFiles", revise_six, add},
      {"Pack", revise_six, Change(Verb::kPack, "pack")},
      {"Menus", revise_six, Change(Verb::kMenus, "menus")},
      {"RevisePlain", revise_six, revise},
      {"UndoOfASwap", Change(Verb::kSwap, "swap 1 2", 1, 2), undo},
      {"UndoOfADelete", Change(Verb::kDelete, "delete 3", 3), undo},
  };
}

bool IsUndo(const KillCase& c) { return c.command.verb == BoardChange::Verb::kUndo; }

// The board with three history entries, each of a command that changed it; `*two` is the board
// when it had two.
void Prepare(const TempBoard& board, const KillCase& c, Snapshot* two = nullptr) {
  WriteBoard(board);
  for (const BoardChange& change : {Described(1, "First revised"), Described(2, "Second revised")})
    ASSERT_EQ(RunChange(board.board_path(), change).status, 0);
  if (two != nullptr) *two = Take(board.board_path());
  const RunEnd third = RunChange(board.board_path(), c.third);
  ASSERT_EQ(third.status, 0) << third.err;
}

// What the command does when nothing stops it: the snapshots around it, the board before the third
// entry, and the log of its calls.
struct Reference {
  Snapshot two;
  Snapshot before;
  Snapshot after;
  std::vector<std::string> calls;
};

void TakeReference(const KillCase& c, Reference* reference) {
  TempBoard board;
  ASSERT_NO_FATAL_FAILURE(Prepare(board, c, &reference->two));
  reference->before = Take(board.board_path());
  ASSERT_EQ(reference->before.entries(), 3) << ::testing::PrintToString(reference->before);
  FaultyFileSystem twin;
  const RunEnd run = RunChange(board.board_path(), c.command, twin);
  ASSERT_EQ(run.status, 0) << run.err;
  reference->after = Take(board.board_path());
  reference->calls = twin.log();
  ASSERT_NE(reference->before.board, reference->after.board);
  // The command's entry came, the oldest went.
  ASSERT_EQ(reference->after.entries(), 3) << ::testing::PrintToString(reference->after);
  for (const std::string& line : reference->after.history) {
    ASSERT_FALSE(line == "entry-1" || line.starts_with("1-")) << line;
  }
  ASSERT_TRUE(std::any_of(reference->after.history.begin(), reference->after.history.end(),
                          [](const std::string& line) { return line == "entry-4"; }));
}

// Runs the command in a child whose file system ends it at call k; true when the twin ended it.
bool KilledAtCall(const TempBoard& board, const BoardChange& change, int k) {
  const pid_t child = ::fork();
  if (child == 0) {
    FaultyFileSystem twin;
    twin.EndAtCall(k);
    ::_exit(RunChange(board.board_path(), change, twin).status == 0 ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == kEndedAtCall;
}

std::string CallText(const Reference& reference, int k) {
  const std::size_t at = static_cast<std::size_t>(k - 1);
  return "call " + std::to_string(k) + " (" +
         (at < reference.calls.size() ? reference.calls[at] : std::string("past the last")) + ")";
}

// After a kill at `call`, undo takes back the command when it was done, else the entry before it;
// a menus-only command goes back together with the one before it.
void ExpectUndoTakesBackTheNewest(const TempBoard& board, const KillCase& c,
                                  const Reference& reference, bool done, const std::string& call) {
  const RunEnd undo = RunChange(board.board_path(), Change(BoardChange::Verb::kUndo, "undo"));
  ASSERT_EQ(undo.status, 0) << call << ": " << undo.err;
  const bool menus = c.command.verb == BoardChange::Verb::kMenus;
  const std::string third = "undid entry 3: " + c.third.what + "\n";
  const std::string taken =
      done ? "undid entry 4: " + c.command.what + "\n" + (menus ? third : "") : third;
  EXPECT_EQ(undo.out, taken) << call;
  EXPECT_EQ(Take(board.board_path()).board,
            done && !menus ? reference.before.board : reference.two.board)
      << call;
}

class HistoryKillTest : public ::testing::TestWithParam<KillCase> {};

TEST_P(HistoryKillTest, AKillAtAnyCallLeavesBoardAndHistoryBothBeforeOrBothAfter) {
  const KillCase& c = GetParam();
  Reference reference;
  ASSERT_NO_FATAL_FAILURE(TakeReference(c, &reference));
  const int last = static_cast<int>(reference.calls.size());
  int seen_before = 0;
  int seen_after = 0;
  for (int k = 1; k <= last + 1; ++k) {
    TempBoard board;
    ASSERT_NO_FATAL_FAILURE(Prepare(board, c));
    const std::string call = CallText(reference, k);
    const bool killed = KilledAtCall(board, c.command, k);
    ASSERT_EQ(killed, k <= last) << call;
    const RunEnd recover = Recover(board.board_path());
    ASSERT_EQ(recover.status, 0) << call << ": " << recover.err;
    const Snapshot now = Take(board.board_path());
    const bool done = now == reference.after;
    if (done) {
      ++seen_after;
    } else {
      ++seen_before;
      ASSERT_EQ(now, reference.before) << "killed at " << call;
    }
    ASSERT_LE(now.entries(), static_cast<int>(kBounds.units)) << call;
    if (!IsUndo(c)) {
      ASSERT_NO_FATAL_FAILURE(ExpectUndoTakesBackTheNewest(board, c, reference, done, call));
    }
  }
  // Kills before the commit record roll back, later ones finish.
  EXPECT_GT(seen_before, 0);
  EXPECT_GT(seen_after, 0);
}

TEST_P(HistoryKillTest, AFailingCallIsPutBackOrReportedAndTheNextStartRecovers) {
  const KillCase& c = GetParam();
  Reference reference;
  ASSERT_NO_FATAL_FAILURE(TakeReference(c, &reference));
  const int last = static_cast<int>(reference.calls.size());
  for (const int error : {EIO, ENOSPC}) {
    int reported = 0;
    for (int k = 1; k <= last; ++k) {
      TempBoard board;
      ASSERT_NO_FATAL_FAILURE(Prepare(board, c));
      const std::string call =
          CallText(reference, k) + " failing with " + (error == EIO ? "EIO" : "ENOSPC");
      FaultyFileSystem twin;
      twin.FailCall(k, error);
      const RunEnd run = RunChange(board.board_path(), c.command, twin);
      const Snapshot now = Take(board.board_path());
      if (run.status == 0) {
        // A failure that came too late to matter, or one the work went round.
        EXPECT_EQ(now, reference.after) << call;
        continue;
      }
      if (run.err.starts_with("Runtime error")) {
        // Said as a runtime error: the next start finishes or rolls back what the run left.
        ++reported;
        const RunEnd recover = Recover(board.board_path());
        ASSERT_EQ(recover.status, 0) << call << ": " << recover.err;
        const Snapshot recovered = Take(board.board_path());
        if (recovered != reference.after) {
          EXPECT_EQ(recovered, reference.before) << call;
        }
        EXPECT_LE(recovered.entries(), static_cast<int>(kBounds.units)) << call;
        continue;
      }
      // Refused or failed in one line, the board and the history as they were.
      ++reported;
      EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << call << ": " << run.err;
      EXPECT_EQ(now, reference.before) << call << ": " << run.err;
    }
    EXPECT_GT(reported, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Commands, HistoryKillTest, ::testing::ValuesIn(Cases()), CaseName());

}  // namespace
}  // namespace kesmor::testing
