// The real program in a real terminal (tmux): a swap and a pack on a copy of the demo board, then
// X; the bulletin files on disk must be the demo's own, under their new numbers.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "store/board_history.h"
#include "store/hidden_names.h"
#include "support/demo_in_tmux.h"

namespace kesmor::testing {
namespace {

// Slot line n of the main screen with its neighbour n + 10, as a row of the pane.
std::string SlotRow(int n, const std::string& description) {
  const std::string dots(30, '.');
  std::string left = description;
  left.resize(30, ' ');
  return (n < 10 ? "    " : "   ") + std::to_string(n) + ") " + left + std::string(7, ' ') +
         std::to_string(n + 10) + ") " + dots + "  ";
}

TEST(ReorderInTerminalTest, SwapAndPackMoveTheDemoBulletinFiles) {
  if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
  DemoBoardInTmux demo;
  TmuxSession& session = demo.session();
  ASSERT_TRUE(demo.WaitForMainScreen());

  session.SendText("S");
  ASSERT_TRUE(session.WaitForText("Enter a bulletin number:"));
  session.SendText("1");
  session.SendKey("Enter");
  ASSERT_TRUE(session.WaitForText("Swap with bulletin number:"));
  session.SendText("4");
  session.SendKey("Enter");
  ASSERT_TRUE(session.WaitForText("1) Local events this month"));
  EXPECT_TRUE(session.WaitForRow(7, SlotRow(4, "Welcome to Harbourlight")));
  EXPECT_TRUE(session.WaitForRow(18, std::string(80, ' ')));
  EXPECT_TRUE(session.WaitForFormat("#{cursor_flag}", "0"));

  session.SendText("P");
  ASSERT_TRUE(session.WaitForText("6) Sysop contact hours"));
  const std::vector<std::string> packed = {"Local events this month", "House rules",
                                           "Welcome to Harbourlight", "Door games guide",
                                           "File areas and uploads",  "Sysop contact hours"};
  std::map<int, std::string> slot_rows;
  for (int n = 1; n <= 10; ++n) {
    slot_rows[n + 3] = SlotRow(n, n <= 6 ? packed[n - 1] : std::string(30, '.'));
  }
  EXPECT_TRUE(session.WaitForRows(slot_rows));

  session.SendText("X");
  ASSERT_TRUE(session.WaitForText("Do yo want to update the menu files? Y/N"));
  session.SendText("N");
  ASSERT_EQ(session.WaitForExit(), 0) << session.Capture();

  // Slot n now holds the demo's bulletin `from`.
  const std::vector<std::pair<int, int>> now_from = {{1, 4}, {2, 2}, {3, 1},
                                                     {4, 5}, {5, 7}, {6, 8}};
  std::vector<std::string> expected_names = {"KESMOR.CFG", "KESMOR.DAT"};
  for (const auto& [now, from] : now_from) {
    for (const char* extension : {".BBS", ".CLR"}) {
      const std::string name = "BULLET" + std::to_string(now) + extension;
      ASSERT_TRUE(demo.FileExists(name));
      EXPECT_EQ(demo.ReadFile(name), DemoFile("BULLET" + std::to_string(from) + extension)) << name;
      expected_names.push_back(name);
    }
  }
  std::string data_file;
  for (int n = 1; n <= 20; ++n) {
    std::string line = n <= 6 ? packed[n - 1] : std::string(30, '.');
    line.resize(30, ' ');
    data_file += line + "\r\n";
  }
  EXPECT_EQ(demo.ReadFile("KESMOR.DAT"), data_file);
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(demo.board())) {
    // The lock file stays, made by the program's first start.
    const std::string name = entry.path().filename().string();
    if (name != kLockFileName && name != kHistoryDirectoryName) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  std::sort(expected_names.begin(), expected_names.end());
  EXPECT_EQ(names, expected_names);
}

}  // namespace
}  // namespace kesmor::testing
