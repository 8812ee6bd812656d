// The board comes before its history: a unit that drops thousands of entries keeps its journal
// small and is finished or put back whatever call a kill stops it at, and names in the history the
// program did not write (numbers of 18 digits and more, directories at the oldest entries' names)
// never stop a command.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/board_change.h"
#include "store/board_history.h"
#include "store/hidden_names.h"
#include "store/unit_journal.h"
#include "support/captured_output.h"
#include "support/faulty_file_system.h"
#include "support/headless.h"
#include "support/subcommand_run.h"

namespace kesmor::testing {
namespace {

// Runs board-changing commands on a temporary board whose history is planted with far more
// entries, or stranger names, than the commands would leave themselves, then checks the files and
// names that remain. The bulk and kill tests call the command in this process through RunChange,
// so a file system that counts its calls or ends the process can be put under it; the later tests
// run the built program through Kesmor. A kill test first makes one undisturbed run to learn the
// snapshots before and after and the number of file calls. It then stops a forked child at each of
// those calls, recovers, and accepts only one of the two snapshots.
constexpr int kPlanted = 2500;

// Slots 1 and 2 in use with ANSI files.
void WriteBoard(const TempBoard& board) {
  board.WriteFile("KESMOR.CFG", "Yes\r\nNo\r\nBounds test\r\n0;33;44\r\n0;30;47\r\n");
  std::string table;
  for (int n = 1; n <= 20; ++n) {
    std::string line = n <= 2 ? "Bulletin " + std::to_string(n) : "";
    // A table line is 30 characters, padded with spaces for a slot in use and made of dots for a
    // free one. With the line end it takes 32 bytes, so the 20 slots make a table of 640 bytes.
    line.resize(30, n <= 2 ? ' ' : '.');
    table += line + "\r\n";
  }
  board.WriteFile("KESMOR.DAT", table);
  for (int n : {1, 2}) {
    board.WriteFile("BULLET" + std::to_string(n) + ".BBS", "plain " + std::to_string(n));
    board.WriteFile("BULLET" + std::to_string(n) + ".CLR", "ansi " + std::to_string(n));
  }
}

std::filesystem::path HistoryOf(const TempBoard& board) {
  return board.board_path() / kHistoryDirectoryName;
}

// An ASSERT here returns from this helper alone, so callers wrap it in ASSERT_NO_FATAL_FAILURE to
// stop the test as well.
void MakeHistory(const TempBoard& board) { ASSERT_EQ(::mkdir(HistoryOf(board).c_str(), 0700), 0); }

void WriteHistoryFile(const TempBoard& board, const std::string& name, const std::string& bytes) {
  const std::string path = (HistoryOf(board) / name).string();
  // O_EXCL makes a name that is already there a failure, so a planted file can't silently replace
  // an entry the program wrote.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
  ASSERT_GE(fd, 0) << path;
  ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  ::close(fd);
}

// Those of entries 1 to kPlanted that are missing, as the program writes them: each the manifest
// of a finished unit that kept no original.
void PlantEntries(const TempBoard& board) {
  // Reset calls this with the directory already there, and mkdir would fail on it.
  if (!std::filesystem::exists(HistoryOf(board))) {
    ASSERT_NO_FATAL_FAILURE(MakeHistory(board));
  }
  constexpr std::uint64_t kNonce = 0x5eed5eed5eed5eedULL;
  // The closing record is the same for all entries, so it is built once. It must carry the same
  // nonce as the header and the entry line of the manifest it ends.
  const std::string committed =
      JournalLine(JournalRecord{JournalRecord::Kind::kCommitted, "", ""}, kNonce);
  for (int n = 1; n <= kPlanted; ++n) {
    JournalRecord entry{JournalRecord::Kind::kEntry, "", ""};
    entry.number = static_cast<std::uint64_t>(n);
    entry.time = 1800000000;
    entry.owner = ::getuid();
    entry.text = "menus";
    // The second number in the name is the entry's bytes, 0 here because no original is kept:
    // entry 1 becomes "entry-1-0".
    const std::string name = HistoryEntryFileName(entry.number, 0);
    // After a Reset just the entries the last command dropped are missing, so few files are
    // written.
    if (std::filesystem::exists(HistoryOf(board) / name)) continue;
    ASSERT_NO_FATAL_FAILURE(WriteHistoryFile(
        board, name, JournalHeader(kNonce) + JournalLine(entry, kNonce) + committed));
  }
}

// The board as WriteBoard and PlantEntries leave it, made again from whatever a command left:
// far quicker than thousands of entries written anew.
void Reset(const TempBoard& board) {
  for (const auto& entry : std::filesystem::directory_iterator(board.board_path())) {
    const std::string name = entry.path().filename().string();
    // The lock file stays because making it again would add file calls, and call k would no longer
    // be the same call as in the reference run.
    if (name != kHistoryDirectoryName && name != kLockFileName) std::filesystem::remove(entry);
  }
  WriteBoard(board);
  for (const auto& entry : std::filesystem::directory_iterator(HistoryOf(board))) {
    const std::optional<HistoryName> name = ParseHistoryName(entry.path().filename().string());
    // A planted entry is told by its number and its 0 bytes. The command's own entry 2501 is over
    // the limit, and a kept original such as "1-BULLET1.BBS" is not of the entry kind, so both are
    // removed.
    const bool planted = name && name->kind == HistoryName::Kind::kEntry &&
                         name->number <= static_cast<std::uint64_t>(kPlanted) && name->bytes == 0;
    if (!planted) std::filesystem::remove(entry);
  }
  PlantEntries(board);
}

std::vector<std::string> HistoryNames(const TempBoard& board) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(HistoryOf(board))) {
    names.push_back(entry.path().filename().string());
  }
  // Directory iteration has no set order, so lists are sorted before they are compared. The order
  // is that of text: "entry-10-0" comes before "entry-2-0".
  std::sort(names.begin(), names.end());
  return names;
}

// Goes by the name's prefix alone, so a directory called "entry-1-0" is counted too.
int EntryCount(const std::vector<std::string>& names) {
  return static_cast<int>(std::count_if(names.begin(), names.end(), [](const std::string& name) {
    return name.starts_with("entry-");
  }));
}

// The board's files with their bytes, then the history's names: manifests by number alone.
std::vector<std::string> Snapshot(const TempBoard& board) {
  std::vector<std::string> lines;
  for (const auto& entry : std::filesystem::directory_iterator(board.board_path())) {
    const std::string name = entry.path().filename().string();
    if (name == kHistoryDirectoryName || name == kLockFileName) continue;
    lines.push_back(name + " " + board.ReadFile(name));
  }
  for (const std::string& name : HistoryNames(board)) {
    // The byte figure in a manifest's name is left out: "entry-7-0" and "entry-7-640" both give
    // "entry-7". Other history names go in whole, without their files' bytes.
    const std::optional<HistoryName> parsed = ParseHistoryName(name);
    lines.push_back(parsed && parsed->kind == HistoryName::Kind::kEntry
                        ? "entry-" + std::to_string(parsed->number)
                        : name);
  }
  std::sort(lines.begin(), lines.end());
  return lines;
}

struct RunEnd {
  int status = 0;
  std::string out;
  std::string err;
};

RunEnd RunChange(const TempBoard& board, BoardChange::Verb verb, std::string what,
                 HistoryBounds bounds, FileSystem& files = PosixFiles()) {
  BoardChange change;
  change.verb = verb;
  change.what = std::move(what);
  // The slots come from the verb, not from the words in `what`: a swap takes slots 1 and 2, a
  // delete slot 2. Callers must pass words that agree, since undo prints them back.
  if (verb == BoardChange::Verb::kSwap) {
    change.first = 1;
    change.second = 2;
  }
  if (verb == BoardChange::Verb::kDelete) change.first = 2;
  CapturedOutput output;
  SubcommandContext context = output.Context(board.board_path());
  context.files = &files;
  context.history = bounds;
  const int status = RunBoardChange(context, change);
  return RunEnd{status, output.out(), output.err()};
}

// Room for one unit under the default byte bound, so after a command on the planted board every
// entry but the newest is over the bound.
constexpr HistoryBounds kOne{1, kDefaultHistoryBounds.bytes};
// A byte bound below any command's originals.
constexpr HistoryBounds kTiny{20, 16};

RunEnd Swap(const TempBoard& board, FileSystem& files = PosixFiles()) {
  return RunChange(board, BoardChange::Verb::kSwap, "swap 1 2", kOne, files);
}

TEST(HistoryBoundsTest, AUnitThatDropsThousandsOfEntriesKeepsItsJournalSmall) {
  TempBoard board;
  WriteBoard(board);
  ASSERT_NO_FATAL_FAILURE(PlantEntries(board));
  const RunEnd swap = Swap(board);
  ASSERT_EQ(swap.status, 0) << swap.err;
  EXPECT_EQ(swap.err, "");
  const std::vector<std::string> names = HistoryNames(board);
  // The oldest go a bounded number at a time; the command's own entry is whole.
  EXPECT_EQ(EntryCount(names), kPlanted - static_cast<int>(kMostDropsPerUnit) + 1);
  // The drops begin at the oldest: entry 1 is gone, and the first number past the limit on drops
  // is still there.
  EXPECT_EQ(std::count(names.begin(), names.end(), "entry-1-0"), 0);
  EXPECT_EQ(std::count(names.begin(), names.end(), HistoryEntryFileName(kMostDropsPerUnit + 1, 0)),
            1);
  // The swap's entry follows the highest planted number, so it is 2501. Its byte figure isn't
  // known here, so the search stops at the dash after the number.
  const auto own = std::find_if(names.begin(), names.end(), [](const std::string& name) {
    return name.starts_with("entry-" + std::to_string(kPlanted + 1) + "-");
  });
  ASSERT_NE(own, names.end());
  EXPECT_LT(std::filesystem::file_size(HistoryOf(board) / *own), kMaxJournalSize);
  const RunEnd undo = RunChange(board, BoardChange::Verb::kUndo, "undo", kOne);
  EXPECT_EQ(undo.status, 0) << undo.err;
  EXPECT_EQ(undo.out, "undid entry " + std::to_string(kPlanted + 1) + ": swap 1 2\n");
  EXPECT_EQ(board.ReadFile("BULLET1.BBS"), "plain 1");
}

// The child has its own copy of the test's memory but works on the same board directory, so the
// parent sees what the kill left. A child that gets past call k exits with 0 or 1, which counts as
// not killed.
bool KilledAtCall(const TempBoard& board, int k) {
  const pid_t child = ::fork();
  if (child == 0) {
    FaultyFileSystem twin;
    twin.EndAtCall(k);
    ::_exit(Swap(board, twin).status == 0 ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == kEndedAtCall;
}

TEST(HistoryBoundsTest, AKillAtAnyCallOfAUnitThatDropsThousandsLeavesABoardThatWorks) {
  TempBoard board;
  WriteBoard(board);
  ASSERT_NO_FATAL_FAILURE(PlantEntries(board));
  // A first command makes the lock file, which the rest then find there.
  ASSERT_EQ(Swap(board).status, 0);
  // Puts back what the first swap changed but keeps its lock file, so the reference run and each
  // killed run start from the same state.
  ASSERT_NO_FATAL_FAILURE(Reset(board));
  const std::vector<std::string> before = Snapshot(board);
  FaultyFileSystem reference;
  ASSERT_EQ(Swap(board, reference).status, 0);
  const std::vector<std::string> after = Snapshot(board);
  const int calls = reference.calls();
  // If the two snapshots were equal, every recovered board would count as done and the loop would
  // prove nothing.
  ASSERT_NE(before, after);
  // A few hundred calls: the drops are bounded too.
  ASSERT_LT(calls, 400);
  int seen_before = 0;
  int seen_after = 0;
  for (int k = 1; k <= calls; ++k) {
    ASSERT_NO_FATAL_FAILURE(Reset(board));
    // Checks the reset itself, so a difference found after the kill comes from the kill or the
    // recovery.
    ASSERT_EQ(Snapshot(board), before);
    ASSERT_TRUE(KilledAtCall(board, k)) << "call " << k;
    const RunEnd recover = RunChange(board, BoardChange::Verb::kRecover, "recover", kOne);
    ASSERT_EQ(recover.status, 0) << "call " << k << ": " << recover.err;
    const std::vector<std::string> now = Snapshot(board);
    if (now == after) {
      ++seen_after;
    } else {
      ++seen_before;
      ASSERT_EQ(now, before) << "killed at call " << k;
    }
    // A board can match a snapshot and still refuse work, so another swap has to succeed as well.
    const RunEnd next = Swap(board);
    ASSERT_EQ(next.status, 0) << "after a kill at call " << k << ": " << next.err;
  }
  // Both outcomes must turn up, which shows that the kills fell on both sides of the point where
  // the unit counts as done.
  EXPECT_GT(seen_before, 0);
  EXPECT_GT(seen_after, 0);
}

// The same as the two-argument form, for a verb and bounds the caller chooses.
bool KilledAtCall(const TempBoard& board, BoardChange::Verb verb, const std::string& what,
                  HistoryBounds bounds, int k) {
  const pid_t child = ::fork();
  if (child == 0) {
    FaultyFileSystem twin;
    twin.EndAtCall(k);
    ::_exit(RunChange(board, verb, what, bounds, twin).status == 0 ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == kEndedAtCall;
}

// A unit that leaves only a marker removes its originals as without a history: a kill at any of
// its calls leaves the board before or after it, and the marker whole or not there.
TEST(HistoryBoundsTest, AKillAtAnyCallOfAUnitThatLeavesAMarkerLeavesABoardThatWorks) {
  using Verb = BoardChange::Verb;
  auto prepare = [](const TempBoard& board) {
    WriteBoard(board);
    // The lock file and the history directory are there before the unit, as on a board in use.
    ASSERT_EQ(RunChange(board, Verb::kMenus, "menus", kTiny).status, 0);
  };
  std::vector<std::string> before;
  std::vector<std::string> after;
  int calls = 0;
  {
    TempBoard board;
    ASSERT_NO_FATAL_FAILURE(prepare(board));
    before = Snapshot(board);
    FaultyFileSystem twin;
    const RunEnd deleted = RunChange(board, Verb::kDelete, "delete 2", kTiny, twin);
    ASSERT_EQ(deleted.status, 0) << deleted.err;
    // The delete still succeeds and just says it can't be undone. The 653 bytes are the 640 of the
    // table, 7 of "plain 2" and 6 of "ansi 2", against a bound of 16.
    EXPECT_EQ(deleted.err,
              "kesmor: delete 2 cannot be undone: its 653 bytes are over the history's 16 bytes\n");
    after = Snapshot(board);
    calls = twin.calls();
  }
  ASSERT_NE(before, after);
  // The marker came, and none of the delete's originals with it.
  EXPECT_EQ(std::count(after.begin(), after.end(), "entry-2"), 1);
  // Kept originals have their entry's number and a dash before the file name, so any of the
  // delete's would start with "2-".
  EXPECT_FALSE(std::any_of(after.begin(), after.end(),
                           [](const std::string& line) { return line.starts_with("2-"); }));
  int seen_before = 0;
  int seen_after = 0;
  for (int k = 1; k <= calls; ++k) {
    // This history is small, so a new board for each call takes the place of Reset.
    TempBoard board;
    ASSERT_NO_FATAL_FAILURE(prepare(board));
    ASSERT_TRUE(KilledAtCall(board, Verb::kDelete, "delete 2", kTiny, k)) << "call " << k;
    const RunEnd recover = RunChange(board, Verb::kRecover, "recover", kTiny);
    ASSERT_EQ(recover.status, 0) << "call " << k << ": " << recover.err;
    const std::vector<std::string> now = Snapshot(board);
    if (now == after) {
      ++seen_after;
    } else {
      ++seen_before;
      ASSERT_EQ(now, before) << "killed at call " << k;
    }
    const RunEnd next = RunChange(board, Verb::kMenus, "menus", kTiny);
    ASSERT_EQ(next.status, 0) << "after a kill at call " << k << ": " << next.err;
  }
  EXPECT_GT(seen_before, 0);
  EXPECT_GT(seen_after, 0);
}

// Starts the built program with the arguments an operator would type; `settings` holds strings
// such as "KESMOR_HISTORY=2".
SubcommandEnd Kesmor(const TempBoard& board, const std::vector<std::string>& arguments,
                     const std::vector<std::string>& settings = {}) {
  return RunSubcommand(KESMOR_BINARY, board.board_path(), arguments, settings);
}

TEST(HistoryBoundsTest, AnEntryNumberOfEighteenDigitsIsFollowedByTheNextNumbers) {
  TempBoard board;
  WriteBoard(board);
  ASSERT_NO_FATAL_FAILURE(MakeHistory(board));
  // Eighteen nines: the next number has 19 digits and still fits in 64 unsigned bits. The content
  // is no manifest, so the name alone has to set the numbering.
  ASSERT_NO_FATAL_FAILURE(WriteHistoryFile(board, "entry-999999999999999999-0", "planted\n"));
  // The second swap must count on from a number of 19 digits that the program wrote itself.
  for (int n = 0; n < 2; ++n) {
    const SubcommandEnd swap = Kesmor(board, {"swap", "1", "2"});
    ASSERT_EQ(swap.status, 0) << swap.errors;
  }
  const std::vector<std::string> names = HistoryNames(board);
  auto has_entry = [&names](const std::string& number) {
    return std::any_of(names.begin(), names.end(), [&number](const std::string& name) {
      return name.starts_with("entry-" + number + "-");
    });
  };
  EXPECT_TRUE(has_entry("1000000000000000000"));
  EXPECT_TRUE(has_entry("1000000000000000001"));
  const SubcommandEnd undo = Kesmor(board, {"undo"});
  EXPECT_EQ(undo.status, 0) << undo.errors;
  // The newest entry is chosen by value. In text order "entry-999999999999999999-0" would come
  // last and be taken for the newest.
  EXPECT_EQ(undo.out, "undid entry 1000000000000000001: swap 1 2\n");
}

TEST(HistoryBoundsTest, AHistoryAtTheLastNumberTakesNoEntryAndTheCommandIsDone) {
  TempBoard board;
  WriteBoard(board);
  ASSERT_NO_FATAL_FAILURE(MakeHistory(board));
  // Nineteen nines; one more would need a twentieth digit.
  ASSERT_NO_FATAL_FAILURE(WriteHistoryFile(board, "entry-9999999999999999999-0", "planted\n"));
  const std::vector<std::string> planted = HistoryNames(board);
  const SubcommandEnd swap = Kesmor(board, {"swap", "1", "2"});
  EXPECT_EQ(swap.status, 0) << swap.errors;
  // The swap itself is done though no entry records it: slot 1 now holds the text of slot 2.
  EXPECT_EQ(board.ReadFile("BULLET1.BBS"), "plain 2");
  EXPECT_EQ(HistoryNames(board), planted);
  // No kept original is left behind in the board either.
  EXPECT_EQ(Kesmor(board, {"recover"}).out,
            "nothing to recover: no stopped command and no leftovers\n");
}

TEST(HistoryBoundsTest, DirectoriesAtTheOldestEntriesNamesArePassedOverAndReported) {
  TempBoard board;
  WriteBoard(board);
  ASSERT_NO_FATAL_FAILURE(MakeHistory(board));
  for (const char* name : {"entry-1-0", "1-BULLET1.BBS"}) {
    ASSERT_EQ(::mkdir((HistoryOf(board) / name).c_str(), 0700), 0);
    // The file inside keeps the directory from being removed by a plain unlink or rmdir.
    ASSERT_NO_FATAL_FAILURE(WriteHistoryFile(board, std::string(name) + "/inside", "x"));
  }
  const std::vector<std::string> two = {"KESMOR_HISTORY=2"};
  // Number 1 is taken by the directory, so the swaps become entries 2, 3 and 4. The bound of two
  // then drops entry 2.
  for (int n = 0; n < 3; ++n) {
    const SubcommandEnd swap = Kesmor(board, {"swap", "1", "2"}, two);
    ASSERT_EQ(swap.status, 0) << "swap " << n + 1 << ": " << swap.errors;
  }
  const std::vector<std::string> names = HistoryNames(board);
  // The directories stay and count for nothing: the newest two entries stand beside them.
  EXPECT_EQ(std::count(names.begin(), names.end(), "entry-1-0"), 1);
  EXPECT_EQ(std::count(names.begin(), names.end(), "1-BULLET1.BBS"), 1);
  // The directory "entry-1-0" and entries 3 and 4.
  EXPECT_EQ(EntryCount(names), 3);
  EXPECT_FALSE(std::any_of(names.begin(), names.end(),
                           [](const std::string& name) { return name.starts_with("entry-2-"); }));
  const SubcommandEnd recover = Kesmor(board, {"recover"}, two);
  EXPECT_EQ(recover.status, 0) << recover.errors;
  const SubcommandEnd check = Kesmor(board, {"check"}, two);
  // The directories don't stop a command, but check exits with 1 and names the one at the entry's
  // name.
  EXPECT_EQ(check.status, 1);
  EXPECT_NE(check.out.find("entry-1-0"), std::string::npos) << check.out;
  const SubcommandEnd undo = Kesmor(board, {"undo"}, two);
  EXPECT_EQ(undo.status, 0) << undo.errors;
  EXPECT_EQ(undo.out, "undid entry 4: swap 1 2\n");
}

}  // namespace
}  // namespace kesmor::testing
