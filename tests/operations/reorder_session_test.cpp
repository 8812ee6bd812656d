#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "operations/operations.h"
#include "support/headless.h"
#include "support/reorder_bench.h"

namespace kesmor::testing {
namespace {

// Binary mode keeps CR LF pairs and control bytes as stored. A file that can't be opened fails the
// test without stopping it, and the caller gets an empty string.
std::string DemoFile(const std::string& name) {
  std::ifstream in(std::filesystem::path(KESMOR_DEMO_DIR) / name, std::ios::binary);
  EXPECT_TRUE(in.good()) << "missing demo file " << name;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The demo board (slots 1, 2, 4, 5, 7 and 8 in use, AnsiFiles on) through the command loop: a
// swap on S, a move on m, a pack on Down arrow, then X, declining the menu files.
TEST(ReorderSessionTest, SwapMoveAndPackOnTheDemoBoard) {
  HeadlessMachine machine;
  for (const auto& entry : std::filesystem::directory_iterator(KESMOR_DEMO_DIR)) {
    std::filesystem::copy_file(entry.path(), machine.board_path() / entry.path().filename());
  }
  // By bulletin, slots 1 to 8 go from 1 2 - 4 5 - 7 8 to 4 2 - 1 5 - 7 8 on the swap, to 4 8 2 - 1
  // 5 - 7 on the move, and to 4 8 2 1 5 7 on the pack.
  machine.keyboard().Type("S").Line("1").Line("4");
  machine.keyboard().Type("m").Line("8").Line("2");
  machine.keyboard().Extended(scan::kDown);
  machine.keyboard().Type("X").Type("N");

  ProgramEnd end = machine.Run();

  EXPECT_EQ(end.status, 0);
  EXPECT_EQ(machine.keyboard().remaining(), 0u);
  EXPECT_EQ(machine.ReadFile("KESMOR.DAT"),
            "Local events this month       \r\n"
            "Sysop contact hours           \r\n"
            "House rules                   \r\n"
            "Welcome to Harbourlight       \r\n"
            "Door games guide              \r\n"
            "File areas and uploads        \r\n" +
                DataFileOf({}).substr(6 * 32));
  // Where each demo bulletin's files are now.
  const std::vector<std::pair<int, int>> now_from = {{1, 4}, {2, 8}, {3, 2},
                                                     {4, 1}, {5, 5}, {6, 7}};
  // The complete list of names, so a BULLET7 or BULLET8 file or a work file left behind fails the
  // test too.
  std::vector<std::string> names = {"KESMOR.CFG", "KESMOR.DAT"};
  for (const auto& [now, from] : now_from) {
    for (const char* extension : {".BBS", ".CLR"}) {
      const std::string name = "BULLET" + std::to_string(now) + extension;
      EXPECT_EQ(machine.ReadFile(name), DemoFile("BULLET" + std::to_string(from) + extension))
          << name;
      names.push_back(name);
    }
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(machine.FileNames(), names);
}

// A keyboard break is acted on at the first screen write after the file work, the redraw:
// every file and the table are put back, and KESMOR.DAT is not written.
TEST(ReorderSessionTest, BreakAfterTheFileWorkPutsEverythingBack) {
  struct Case {
    const char* name;
    std::string keys;
    std::function<void(Program&)> operation;
  };
  const std::vector<Case> cases = {{"swap", "2\r7\r", SwapBulletins},
                                   {"move", "2\r4\r", MoveBulletin},
                                   {"pack", "", PackBulletins}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::size_t steps = 0;
    {
      ReorderBench dry_run(true);
      dry_run.PutPattern("xx.x.xx");
      dry_run.keyboard().Type(c.keys);
      c.operation(dry_run.program());
      steps = dry_run.outcomes().size();
      // A swap of two bulletins is two exchanges, one for each kind of file.
      ASSERT_GE(steps, 2u);
    }
    ReorderBench bench(true);
    bench.PutPattern("xx.x.xx");
    const BulletinTable before = bench.program().session.table;
    const std::vector<std::string> files = bench.FileNames();
    bench.keyboard().Type(c.keys);
    bench.BreakAfterSteps(steps);

    try {
      c.operation(bench.program());
      ADD_FAILURE() << "the break did not end the program";
    } catch (const ProgramEnd& end) {
      EXPECT_EQ(end.status, 255);
    }

    EXPECT_EQ(bench.outcomes().size(), steps);
    EXPECT_TRUE(bench.program().session.table == before);
    EXPECT_EQ(bench.FileNames(), files);
    for (int n : {1, 2, 4, 6, 7}) {
      EXPECT_EQ(bench.ReadFile("BULLET" + std::to_string(n) + ".BBS"),
                PlainContent(BulletinName(n)));
      EXPECT_EQ(bench.ReadFile("BULLET" + std::to_string(n) + ".CLR"),
                AnsiContent(BulletinName(n)));
    }
  }
}

}  // namespace
}  // namespace kesmor::testing
