// The real program at the keys in a real terminal (tmux, a copy of the demo board), swapping and
// packing while callers' readers open BULLET1.BBS, BULLET2.BBS and KESMOR.DAT in a loop: none of
// them is ever missing, and each holds one of the files it held before, between or after the
// commands, whole.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "support/board_readers.h"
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

// The demo's KESMOR.DAT with its first two lines exchanged (32 bytes each).
std::string SwappedDataFile() {
  const std::string table = DemoFile("KESMOR.DAT");
  return table.substr(32, 32) + table.substr(0, 32) + table.substr(64);
}

TEST(ReadersAtTheKeysTest, SwapsAndAPackNeverTakeAFileAwayFromTheReaders) {
  if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
  DemoBoardInTmux demo;
  TmuxSession& session = demo.session();
  ASSERT_TRUE(demo.WaitForMainScreen());
  const std::vector<std::string> names = {"BULLET1.BBS", "BULLET2.BBS", "KESMOR.DAT"};
  const BoardSight before = LookAtBoard(demo.board(), names);
  ASSERT_EQ(before.at("KESMOR.DAT").bytes, DemoFile("KESMOR.DAT"));
  // What the three names hold between two swaps.
  const BoardSight swapped = {
      {"BULLET1.BBS", {NameSight::Kind::kFile, DemoFile("BULLET2.BBS")}},
      {"BULLET2.BBS", {NameSight::Kind::kFile, DemoFile("BULLET1.BBS")}},
      {"KESMOR.DAT", {NameSight::Kind::kFile, SwappedDataFile()}},
  };

  ReaderThreads readers(demo.board(), 2, names);
  const std::string welcome = "Welcome to Harbourlight";
  const std::string rules = "House rules";
  constexpr int kSwaps = 6;
  for (int i = 1; i <= kSwaps; ++i) {
    session.SendText("S");
    ASSERT_TRUE(session.WaitForText("Enter a bulletin number:"));
    demo.TypeLine("1");
    ASSERT_TRUE(session.WaitForText("Swap with bulletin number:"));
    demo.TypeLine("2");
    const bool odd = i % 2 == 1;
    ASSERT_TRUE(session.WaitForRows({{4, SlotRow(1, odd ? rules : welcome)},
                                     {5, SlotRow(2, odd ? welcome : rules)},
                                     {18, std::string(80, ' ')}}))
        << "swap " << i;
  }
  session.SendText("P");
  const std::vector<std::string> packed = {welcome,
                                           rules,
                                           "Local events this month",
                                           "Door games guide",
                                           "File areas and uploads",
                                           "Sysop contact hours"};
  std::map<int, std::string> slot_rows;
  for (int n = 1; n <= 10; ++n) {
    slot_rows[n + 3] = SlotRow(n, n <= 6 ? packed[n - 1] : std::string(30, '.'));
  }
  ASSERT_TRUE(session.WaitForRows(slot_rows));
  session.SendText("X");
  ASSERT_TRUE(session.WaitForText("Do yo want to update the menu files? Y/N"));
  session.SendText("N");
  ASSERT_EQ(session.WaitForExit(), 0) << session.Capture();
  readers.Stop();

  const BoardSight after = LookAtBoard(demo.board(), names);
  EXPECT_EQ(after.at("BULLET1.BBS").bytes, DemoFile("BULLET1.BBS"));
  EXPECT_EQ(after.at("BULLET2.BBS").bytes, DemoFile("BULLET2.BBS"));
  EXPECT_NE(after.at("KESMOR.DAT").bytes, DemoFile("KESMOR.DAT"));
  EXPECT_GT(readers.looks(), 1000u);
  const std::vector<std::string> breaches =
      readers.Breaches(before, after, Passage::kThereAndBack, swapped);
  EXPECT_TRUE(breaches.empty()) << breaches.size() << " breaches:" << Lines(breaches);
}

}  // namespace
}  // namespace kesmor::testing
