// The real program killed (SIGKILL) in the middle of a pack of large bulletins, at points of its
// unit read off its journal, then started again: the board is the one before the pack or the one
// after it, with no file of the program's left.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "support/demo_in_tmux.h"

namespace kesmor::testing {
namespace {

using Files = std::map<std::string, std::string>;

// Large, and each of its own: a bulletin copied rather than moved would show.
std::string BulletinText(int k, char kind) {
  return "Bulletin " + std::to_string(k) + kind + "\r\n" + std::string(4 << 20, kind);
}

std::string DataFile(const std::map<int, int>& bulletin_at) {
  std::string bytes;
  for (int n = 1; n <= 20; ++n) {
    const auto it = bulletin_at.find(n);
    std::string line =
        it == bulletin_at.end() ? std::string(30, '.') : "Bulletin " + std::to_string(it->second);
    line.resize(30, ' ');
    bytes += line + "\r\n";
  }
  return bytes;
}

// Slot n holds bulletin bulletin_at[n]: its description and both its files.
Files BoardOf(const std::map<int, int>& bulletin_at) {
  Files files = {{"KESMOR.CFG", "Yes\r\nNo\r\nKill test\r\n0;33;44;\r\n0;30;47;\r\n"},
                 {"KESMOR.DAT", DataFile(bulletin_at)}};
  for (const auto& [n, k] : bulletin_at) {
    files["BULLET" + std::to_string(n) + ".BBS"] = BulletinText(k, 'p');
    files["BULLET" + std::to_string(n) + ".CLR"] = BulletinText(k, 'a');
  }
  return files;
}

// The journal's text while the unit runs; empty when there is none.
std::string JournalText(const std::filesystem::path& board) {
  for (const auto& entry : std::filesystem::directory_iterator(board)) {
    if (entry.path().filename().string().starts_with(".KESMOR.kesmor-journal-")) {
      return ReadBytes(entry.path());
    }
  }
  return "";
}

// True once the process is stopped (or gone).
bool Stopped(int pid) {
  const std::string stat = ReadBytes("/proc/" + std::to_string(pid) + "/stat");
  const std::size_t name_end = stat.rfind(')');
  if (name_end == std::string::npos || name_end + 2 >= stat.size()) return true;
  const char state = stat[name_end + 2];
  return state == 'T' || state == 't' || state == 'Z' || state == 'X';
}

struct KillPoint {
  std::string name;
  std::function<bool(const std::string& journal)> reached;
  bool mid_unit;  // the unit has work left after the point: the kill surely lands inside it
};

void PrintTo(const KillPoint& point, std::ostream* os) { *os << point.name; }

class KillE2eTest : public ::testing::TestWithParam<KillPoint> {};

TEST_P(KillE2eTest, AKilledPackLeavesTheBoardBeforeOrAfterOnceStartedAgain) {
  if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
  const Files before = BoardOf({{2, 2}, {4, 4}, {6, 6}, {8, 8}});
  const Files after = BoardOf({{1, 2}, {2, 4}, {3, 6}, {4, 8}});
  TempBoard board;
  for (const auto& [name, bytes] : before) board.WriteFile(name, bytes);
  TmuxOptions options;
  options.directory = board.board_path();
  {
    TmuxSession session(KESMOR_BINARY, options);
    ASSERT_TRUE(session.WaitForText("OPTIONS:", std::chrono::seconds(30))) << session.Capture();
    // The pack's moves are renames: the unit lasts only as long as its syncs, so the program is
    // known before it starts.
    const std::vector<int> pids = session.CommandPids();
    ASSERT_FALSE(pids.empty());
    session.SendKey("p");
    // Waits for the point in the unit, or for the unit to have ended without it. The program
    // stands still while its journal is read, so that the kill finds it where the journal showed
    // it, however slow this process is to follow on a loaded machine.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    bool seen_journal = false;
    for (;;) {
      for (int pid : pids) ::kill(pid, SIGSTOP);
      ASSERT_TRUE(WaitUntil([&] { return std::all_of(pids.begin(), pids.end(), Stopped); }));
      const std::string journal = JournalText(board.board_path());
      if (GetParam().reached(journal)) break;
      seen_journal = seen_journal || !journal.empty();
      if (seen_journal && journal.empty()) break;
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the pack never began";
      for (int pid : pids) ::kill(pid, SIGCONT);
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    for (int pid : pids) ::kill(pid, SIGKILL);
    ASSERT_TRUE(session.WaitForExit(std::chrono::seconds(10)).has_value());
  }
  if (GetParam().mid_unit) {
    ASSERT_NE(JournalText(board.board_path()), "") << "the kill came after the unit";
  }
  {
    TmuxSession session(KESMOR_BINARY, options);
    ASSERT_TRUE(session.WaitForText("OPTIONS:", std::chrono::seconds(30))) << session.Capture();
    session.SendKey("x");
    ASSERT_EQ(session.WaitForExit(std::chrono::seconds(20)), 0) << session.Capture();
  }
  const Files recovered = FilesOf(board.board_path());
  EXPECT_TRUE(recovered == before || recovered == after) << [&] {
    std::string names;
    for (const auto& [name, bytes] : recovered) names += name + " " + bytes.substr(0, 12) + "\n";
    return names;
  }();
}

int Records(const std::string& journal) {
  return static_cast<int>(std::count(journal.begin(), journal.end(), '\n')) - 1;
}

INSTANTIATE_TEST_SUITE_P(
    Points, KillE2eTest,
    ::testing::Values(
        KillPoint{"FirstRecord", [](const std::string& j) { return Records(j) >= 1; }, true},
        KillPoint{"SixthRecord", [](const std::string& j) { return Records(j) >= 6; }, true},
        KillPoint{"Committed",
                  [](const std::string& j) { return j.find("committed") != std::string::npos; },
                  false}),
    CaseName());

}  // namespace
}  // namespace kesmor::testing
