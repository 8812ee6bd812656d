// The program's own readers run beside its changing commands, as a BBS's scripts run them: `list`
// and `show 1 --raw` looped while `swap 1 2` and `menus` are looped on the same board never fail
// and never find a file missing, and `show` always gives one of the two bulletins whole.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/headless.h"
#include "support/subcommand_run.h"

namespace kesmor::testing {
namespace {

// Slots 1, 2 and 3 in use with ANSI files, and the menus written.
void WriteBoard(const TempBoard& board) {
  board.WriteFile("KESMOR.CFG", "Yes\r\nNo\r\nReaders\r\n0;44;33\r\n0;47;30\r\n");
  std::string table;
  for (int n = 1; n <= 20; ++n) {
    std::string line = n <= 3 ? "Bulletin " + std::to_string(n) : "";
    line.resize(30, n <= 3 ? ' ' : '.');
    table += line + "\r\n";
  }
  board.WriteFile("KESMOR.DAT", table);
  board.WriteFile("BULLET1.BBS", "The first bulletin, plain\r\n");
  board.WriteFile("BULLET1.CLR", "\x1b[1mThe first bulletin, ANSI\r\n");
  board.WriteFile("BULLET2.BBS", "The second bulletin, plain, a little longer\r\n");
  board.WriteFile("BULLET2.CLR", "\x1b[1mThe second bulletin, ANSI\r\n");
  board.WriteFile("BULLET3.BBS", "The third bulletin, plain\r\n");
  board.WriteFile("BULLET3.CLR", "\x1b[1mThe third bulletin, ANSI\r\n");
}

// The failures of one looping reader or writer, kept for the end of the test.
class Failures {
 public:
  void Add(const std::string& what, const SubcommandEnd& end) {
    const std::lock_guard<std::mutex> hold(mutex_);
    if (lines_.size() < 20) {
      lines_.push_back(what + ": status " + std::to_string(end.status) + ", stderr \"" +
                       end.errors + "\"");
    }
    ++count_;
  }
  int count() const { return count_; }
  std::string Lines() const {
    std::string all;
    for (const std::string& line : lines_) all += "\n  " + line;
    return all;
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> lines_;
  std::atomic<int> count_{0};
};

TEST(ReadersBesideSubcommandsTest, ListAndShowBesideSwapAndMenusNeverFail) {
  TempBoard board;
  WriteBoard(board);
  ASSERT_EQ(RunSubcommand(KESMOR_BINARY, board.board_path(), {"menus"}).status, 0);
  const std::string first = board.ReadFile("BULLET1.BBS");
  const std::string second = board.ReadFile("BULLET2.BBS");

  Failures failures;
  std::atomic<bool> done{false};
  std::atomic<int> lists{0};
  std::atomic<int> shows{0};
  auto list = [&] {
    while (!done) {
      const SubcommandEnd end = RunSubcommand(KESMOR_BINARY, board.board_path(), {"list"});
      if (end.status != 0 || !end.errors.empty()) failures.Add("list", end);
      ++lists;
    }
  };
  auto show = [&] {
    while (!done) {
      const SubcommandEnd end =
          RunSubcommand(KESMOR_BINARY, board.board_path(), {"show", "1", "--raw"});
      if (end.status != 0 || !end.errors.empty()) {
        failures.Add("show 1 --raw", end);
      } else if (end.out != first && end.out != second) {
        SubcommandEnd third = end;
        third.errors = "a third content on stdout: " + end.out;
        failures.Add("show 1 --raw", third);
      }
      ++shows;
    }
  };
  // Three of each, as the callers' nodes of a busy board.
  std::vector<std::thread> readers;
  for (int i = 0; i < 3; ++i) {
    readers.emplace_back(list);
    readers.emplace_back(show);
  }
  constexpr int kSwaps = 150;
  for (int i = 1; i <= kSwaps; ++i) {
    const SubcommandEnd swap =
        RunSubcommand(KESMOR_BINARY, board.board_path(), {"swap", "1", "2", "--wait", "10"});
    if (swap.status != 0) failures.Add("swap 1 2", swap);
    if (i % 3 == 0) {
      const SubcommandEnd menus =
          RunSubcommand(KESMOR_BINARY, board.board_path(), {"menus", "--wait", "10"});
      if (menus.status != 0) failures.Add("menus", menus);
    }
  }
  done = true;
  for (std::thread& reader : readers) reader.join();

  EXPECT_EQ(failures.count(), 0) << lists << " lists and " << shows << " shows beside " << kSwaps
                                 << " swaps:" << failures.Lines();
  // Both readers ran all along.
  EXPECT_GT(lists, 20);
  EXPECT_GT(shows, 20);
  // An even number of swaps: the board as it was.
  EXPECT_EQ(board.ReadFile("BULLET1.BBS"), first);
  EXPECT_EQ(board.ReadFile("BULLET2.BBS"), second);
}

}  // namespace
}  // namespace kesmor::testing
