// A unit whose commit drops the oldest history entries, stopped at each of its file calls: a
// dropped entry loses its manifest before its originals, so a stop between leaves only originals
// no entry names, which the next start removes; once recovered, the history is the one before the
// unit or the one after it, and a finished unit's history is within its bounds.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "store/board_history.h"
#include "store/board_recovery.h"
#include "store/unit_engine.h"
#include "support/faulty_file_system.h"
#include "support/headless.h"

namespace kesmor::testing {
namespace {

constexpr std::uint64_t kLots = std::uint64_t{1} << 30;

// The unit of entry n: BULLET1.BBS and BULLET2.BBS replaced by 100 bytes each, so that each entry
// keeps two originals of 100 bytes.
FileFailure CommitUnit(const std::filesystem::path& path, int n, HistoryBounds bounds,
                       FileSystem& files = PosixFiles()) {
  BoardDirectory board(path, files);
  UnitEngine engine(board);
  engine.set_history(bounds);
  engine.Begin();
  for (const char* name : {"BULLET1.BBS", "BULLET2.BBS"}) {
    EXPECT_EQ(engine.Keep(name, {}, false), 0) << name;
    // Written beside and renamed over the name, as every replacement is: the original stays whole.
    const std::filesystem::path beside = path / "new";
    std::ofstream(beside, std::ios::binary) << std::string(100, static_cast<char>('0' + n));
    std::filesystem::rename(beside, path / name);
  }
  return engine.Commit();
}

// The names in the history directory, sorted.
std::vector<std::string> HistoryNames(const std::filesystem::path& board) {
  std::vector<std::string> names;
  const std::filesystem::path history = board / kHistoryDirectoryName;
  if (!std::filesystem::is_directory(history)) return names;
  for (const auto& entry : std::filesystem::directory_iterator(history)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The entry numbers of the originals and of the manifests among the names.
std::set<std::uint64_t> Numbers(const std::vector<std::string>& names, HistoryName::Kind kind) {
  std::set<std::uint64_t> numbers;
  for (const std::string& name : names) {
    const std::optional<HistoryName> parsed = ParseHistoryName(name);
    if (parsed && parsed->kind == kind) numbers.insert(parsed->number);
  }
  return numbers;
}

struct DropCase {
  std::string name;
  HistoryBounds bounds;            // of the fourth unit, the three before it made with kLots
  std::vector<std::string> after;  // the history after it
};

void PrintTo(const DropCase& c, std::ostream* os) { *os << c.name; }

class HistoryDropTest : public ::testing::TestWithParam<DropCase> {};

// Each entry takes 200 bytes: the newest alone fits 1 unit or 250 bytes; with 450 bytes the one
// before it stays too.
INSTANTIATE_TEST_SUITE_P(
    Bounds, HistoryDropTest,
    ::testing::Values(
        DropCase{"OneUnit", {1, kLots}, {"4-BULLET1.BBS", "4-BULLET2.BBS", "entry-4-200"}},
        DropCase{"BytesForOne", {20, 250}, {"4-BULLET1.BBS", "4-BULLET2.BBS", "entry-4-200"}},
        DropCase{"BytesForTwo",
                 {20, 450},
                 {"3-BULLET1.BBS", "3-BULLET2.BBS", "4-BULLET1.BBS", "4-BULLET2.BBS", "entry-3-200",
                  "entry-4-200"}}),
    CaseName());

TEST_P(HistoryDropTest, AStopWhileDroppingLeavesOnlyOriginalsNoEntryNamesWhichTheNextStartRemoves) {
  const DropCase& c = GetParam();
  auto prepare = [](const TempBoard& board) {
    board.WriteFile("BULLET1.BBS", std::string(100, 'a'));
    board.WriteFile("BULLET2.BBS", std::string(100, 'b'));
    for (int n = 1; n <= 3; ++n) {
      const FileFailure failure = CommitUnit(board.board_path(), n, {20, kLots});
      ASSERT_EQ(failure.error, 0);
    }
  };
  std::vector<std::string> calls;
  std::vector<std::string> before;
  {
    TempBoard board;
    ASSERT_NO_FATAL_FAILURE(prepare(board));
    before = HistoryNames(board.board_path());
    ASSERT_EQ(before, (std::vector<std::string>{"1-BULLET1.BBS", "1-BULLET2.BBS", "2-BULLET1.BBS",
                                                "2-BULLET2.BBS", "3-BULLET1.BBS", "3-BULLET2.BBS",
                                                "entry-1-200", "entry-2-200", "entry-3-200"}));
    FaultyFileSystem twin;
    ASSERT_EQ(CommitUnit(board.board_path(), 4, c.bounds, twin).error, 0);
    ASSERT_EQ(HistoryNames(board.board_path()), c.after);
    calls = twin.log();
  }
  const int last = static_cast<int>(calls.size());
  int orphaned = 0;
  for (int k = 1; k <= last; ++k) {
    const std::string call = "call " + std::to_string(k) + " (" + calls[k - 1] + ")";
    TempBoard board;
    ASSERT_NO_FATAL_FAILURE(prepare(board));
    const auto files_before = board.Files();
    const pid_t child = ::fork();
    if (child == 0) {
      FaultyFileSystem twin;
      twin.EndAtCall(k);
      CommitUnit(board.board_path(), 4, c.bounds, twin);
      ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == kEndedAtCall) << call;

    // As the stop left it: an entry whose manifest is there still has every original.
    const std::vector<std::string> stopped = HistoryNames(board.board_path());
    const std::set<std::uint64_t> manifests = Numbers(stopped, HistoryName::Kind::kEntry);
    for (const std::uint64_t n : manifests) {
      if (n > 3) continue;
      for (const char* name : {"BULLET1.BBS", "BULLET2.BBS"}) {
        const std::string original = HistoryOriginalFileName(n, name);
        EXPECT_TRUE(std::count(stopped.begin(), stopped.end(), original) == 1)
            << call << ": entry " << n << " has lost " << original;
      }
    }
    const std::set<std::uint64_t> originals = Numbers(stopped, HistoryName::Kind::kOriginal);
    if (std::any_of(originals.begin(), originals.end(),
                    [&](std::uint64_t n) { return n <= 3 && manifests.count(n) == 0; })) {
      ++orphaned;
    }

    RecoverBoard(BoardDirectory(board.board_path()));
    const std::vector<std::string> recovered = HistoryNames(board.board_path());
    if (recovered == before) {
      EXPECT_EQ(board.Files(), files_before) << call;
    } else {
      ASSERT_EQ(recovered, c.after) << call;
      EXPECT_EQ(board.Files(), (std::vector<std::pair<std::string, std::string>>{
                                   {"BULLET1.BBS", std::string(100, '4')},
                                   {"BULLET2.BBS", std::string(100, '4')}}))
          << call;
      EXPECT_LE(Numbers(recovered, HistoryName::Kind::kEntry).size(), c.bounds.units) << call;
    }
  }
  // Some stop fell between a dropped manifest and its originals.
  EXPECT_GT(orphaned, 0);
}

}  // namespace
}  // namespace kesmor::testing
