// A work file that was on the board before an operation never becomes a bulletin's file: a slot
// parked without one of its files arrives without it, and the old work file is still there
// afterwards, as it was. One that is not a regular file refuses the operation.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "base/program_end.h"
#include "operations/operations.h"
#include "support/non_regular_files.h"
#include "support/reorder_bench.h"

namespace kesmor::testing {
namespace {

using Files = std::vector<std::pair<std::string, std::string>>;

std::string P(int k) { return PlainContent(BulletinName(k)); }
std::string A(int k) { return AnsiContent(BulletinName(k)); }

constexpr char kStale[] = "stale work file\r\n";

struct StaleCase {
  std::string name;
  bool ansi_files;
  const char* pattern;  // PutPattern's letters
  int leftover;         // a free slot holding "Leftover"'s files, 0 for none
  std::string missing;  // a bulletin file taken away before the operation, if any
  std::string stale;    // the work file left from before
  std::vector<std::string> answers;
  std::function<void(Program&)> operation;
  Files after;  // every file but KESMOR.DAT
};

void PrintTo(const StaleCase& c, std::ostream* out) { *out << c.name; }

class StaleWorkFileTest : public ::testing::TestWithParam<StaleCase> {};

TEST_P(StaleWorkFileTest, NeverBecomesABulletinFileAndStays) {
  const StaleCase& c = GetParam();
  ReorderBench bench(c.ansi_files);
  bench.PutPattern(c.pattern);
  if (c.leftover != 0) bench.PutFilesUnderFreeSlot(c.leftover, "Leftover");
  if (!c.missing.empty()) bench.RemoveFile(c.missing);
  bench.WriteFile(c.stale, kStale);
  for (const std::string& answer : c.answers) bench.keyboard().Line(answer);

  c.operation(bench.program());

  EXPECT_EQ(bench.FilesButTable(), c.after);
  EXPECT_TRUE(bench.log().events().empty());  // no refusal tone
}

INSTANTIATE_TEST_SUITE_P(
    Reorders, StaleWorkFileTest,
    ::testing::Values(StaleCase{"Swap",
                                true,
                                "..x...x",
                                0,
                                "BULLET3.CLR",
                                "TEMP.CLR",
                                {"3", "7"},
                                SwapBulletins,
                                {{"BULLET3.BBS", P(7)},
                                 {"BULLET3.CLR", A(7)},
                                 {"BULLET7.BBS", P(3)},
                                 {"TEMP.CLR", kStale}}},
                      StaleCase{"SwapAnsiOff",
                                false,
                                "..x...x",
                                0,
                                "BULLET3.BBS",
                                "TEMP.BBS",
                                {"3", "7"},
                                SwapBulletins,
                                {{"BULLET3.BBS", P(7)},
                                 {"BULLET3.CLR", A(3)},
                                 {"BULLET7.CLR", A(7)},
                                 {"TEMP.BBS", kStale}}},
                      // Slot 5 is in use, so 3 is parked while slot 5 closes up to 4.
                      StaleCase{"Move",
                                true,
                                "..x.x",
                                0,
                                "BULLET3.CLR",
                                "TEMP.CLR",
                                {"3", "5"},
                                MoveBulletin,
                                {{"BULLET4.BBS", P(5)},
                                 {"BULLET4.CLR", A(5)},
                                 {"BULLET5.BBS", P(3)},
                                 {"TEMP.CLR", kStale}}},
                      StaleCase{"MoveAnsiOff",
                                false,
                                "..x.x",
                                0,
                                "BULLET3.BBS",
                                "TEMP.BBS",
                                {"3", "5"},
                                MoveBulletin,
                                {{"BULLET3.CLR", A(3)},
                                 {"BULLET4.BBS", P(5)},
                                 {"BULLET5.CLR", A(5)},
                                 {"TEMP.BBS", kStale}}},
                      // The files under free slot 2 are parked while bulletin 3 moves down to 2.
                      StaleCase{"Pack",
                                true,
                                "x.x",
                                2,
                                "BULLET2.CLR",
                                "TEMP.CLR",
                                {},
                                PackBulletins,
                                {{"BULLET1.BBS", P(1)},
                                 {"BULLET1.CLR", A(1)},
                                 {"BULLET2.BBS", P(3)},
                                 {"BULLET2.CLR", A(3)},
                                 {"BULLET3.BBS", PlainContent("Leftover")},
                                 {"TEMP.CLR", kStale}}},
                      // With AnsiFiles off the parked plain file replaces the work file; the old
                      // one comes back after the operation all the same.
                      StaleCase{"PackAnsiOff",
                                false,
                                "x.x",
                                2,
                                "",
                                "TEMP.BBS",
                                {},
                                PackBulletins,
                                {{"BULLET1.BBS", P(1)},
                                 {"BULLET1.CLR", A(1)},
                                 {"BULLET2.BBS", P(3)},
                                 {"BULLET2.CLR", AnsiContent("Leftover")},
                                 {"BULLET3.BBS", PlainContent("Leftover")},
                                 {"BULLET3.CLR", A(3)},
                                 {"TEMP.BBS", kStale}}}),
    [](const ::testing::TestParamInfo<StaleCase>& param) { return param.param.name; });

// A failed command puts the old work file back too, under its own name.
TEST(StaleWorkFileTest, ComesBackWhenTheOperationIsPutBack) {
  ReorderBench bench(/*ansi_files=*/true);
  bench.PutPattern("..x...x");
  bench.WriteFile("TEMP.BBS", kStale);
  bench.MakeReadOnly("BULLET7.CLR");  // its delete fails
  const Files before = bench.FilesButTable();
  bench.keyboard().Line("3").Line("7");
  SwapBulletins(bench.program());
  EXPECT_EQ(bench.outcomes().back(), WorkOutcome::kFailed);
  EXPECT_EQ(bench.FilesButTable(), before);
}

// A work file planted as a symlink to a file outside the board is set aside as it is: nothing is
// written through it, and the link is back afterwards.
TEST(StaleWorkFileTest, SymlinkIsSetAsideNeverWrittenThrough) {
  TempDirectory outside;
  const std::filesystem::path victim = outside.path() / "victim";
  std::ofstream(victim, std::ios::binary) << "outside";
  ReorderBench bench(/*ansi_files=*/false);
  bench.PutPattern("..x...x");
  std::filesystem::create_symlink(victim, bench.board_path() / "TEMP.BBS");
  bench.keyboard().Line("3").Line("7");
  SwapBulletins(bench.program());
  std::ifstream in(victim, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "outside");
  EXPECT_EQ(std::filesystem::read_symlink(bench.board_path() / "TEMP.BBS"), victim);
  EXPECT_EQ(bench.ReadFile("BULLET3.BBS"), P(7));
  EXPECT_EQ(bench.ReadFile("BULLET7.BBS"), P(3));
}

// A pipe, a device or a socket as a work file is never opened: a command on it fails and the
// operation is put back with the tone; as HEADER, which the header step creates itself, it ends
// the program with error 5 at that create. Either way the board is as it was.
TEST(SpecialWorkFileTest, RefusesTheOperationAndStays) {
  for (SpecialFile kind : MakeableSpecialFiles()) {
    for (const char* work : {"TEMP.BBS", "TFILE", "HEADER"}) {
      SCOPED_TRACE(SpecialFileName(kind) + " as " + work);
      ReorderBench bench(/*ansi_files=*/true);
      bench.PutPattern("..x...x");
      bench.WriteFile("NEW.TXT", "new\r\n");
      MakeSpecialFile(bench.board_path() / work, kind);
      const std::vector<std::string> names = bench.FileNames();
      const BulletinTable table = bench.program().session.table;
      int status = -1;
      try {
        if (std::string(work) == "TEMP.BBS") {
          // A swap with a free slot moves through the work files (two bulletins are exchanged
          // in place, without them).
          bench.keyboard().Line("3").Line("5");
          SwapBulletins(bench.program());
        } else {
          bench.keyboard().Line("1").Line("New").Line("NEW.TXT").Line("");
          AddBulletin(bench.program());
        }
      } catch (const ProgramEnd& end) {
        status = end.status;
        EXPECT_EQ(end.report, "Runtime error 005 at 0211:0202.\r\n");
      }
      if (std::string(work) == "HEADER") {
        EXPECT_EQ(status, 5);
      } else {
        EXPECT_EQ(status, -1);
        EXPECT_EQ(bench.log().events().size(), 3u);  // the refusal tone: sound, delay, off
        EXPECT_EQ(bench.program().session.table, table);
      }
      std::vector<std::string> after = bench.FileNames();
      std::erase(after, "KESMOR.DAT");
      EXPECT_EQ(after, names);
      EXPECT_EQ(bench.ReadFile("BULLET3.BBS"), P(3));
      EXPECT_EQ(bench.ReadFile("BULLET7.CLR"), A(7));
    }
  }
}

}  // namespace
}  // namespace kesmor::testing
