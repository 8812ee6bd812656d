// A board file beside an entry whose name differs only in letter case (BULLET3.BBS and
// bullet3.bbs): the upper-case one is the board's, the other is never replaced, moved or deleted,
// also while the board's own file is out of the way in the middle of an operation.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "operations/operations.h"
#include "support/reorder_bench.h"

namespace kesmor::testing {
namespace {

using Files = std::vector<std::pair<std::string, std::string>>;

std::string P(int k) { return PlainContent(BulletinName(k)); }
std::string A(int k) { return AnsiContent(BulletinName(k)); }

struct TwinCase {
  std::string name;
  const char* pattern;
  std::vector<std::string> twins;  // written with the content "twin"
  std::function<void(ReorderBench&)> operation;
  Files after;  // every file but KESMOR.DAT
};

void PrintTo(const TwinCase& c, std::ostream* out) { *out << c.name; }

class CaseTwinTest : public ::testing::TestWithParam<TwinCase> {};

TEST_P(CaseTwinTest, OnlyTheUpperCaseFileIsTheBoards) {
  const TwinCase& c = GetParam();
  ReorderBench bench(/*ansi_files=*/true);
  bench.PutPattern(c.pattern);
  for (const std::string& twin : c.twins) bench.WriteFile(twin, "twin");

  c.operation(bench);

  EXPECT_EQ(bench.FilesButTable(), c.after);
  EXPECT_TRUE(bench.log().events().empty());  // no refusal tone
}

INSTANTIATE_TEST_SUITE_P(
    Operations, CaseTwinTest,
    ::testing::Values(TwinCase{"Swap",
                               "..x...x",
                               {"bullet3.bbs", "bullet7.clr"},
                               [](ReorderBench& bench) {
                                 bench.keyboard().Line("3").Line("7");
                                 SwapBulletins(bench.program());
                               },
                               {{"BULLET3.BBS", P(7)},
                                {"BULLET3.CLR", A(7)},
                                {"BULLET7.BBS", P(3)},
                                {"BULLET7.CLR", A(3)},
                                {"bullet3.bbs", "twin"},
                                {"bullet7.clr", "twin"}}},
                      // Slot 5 closes up to 4 and is then free for a moment: its twin must not pass
                      // for files left under it.
                      TwinCase{"Move",
                               "..x.x",
                               {"bullet3.bbs", "bullet5.bbs"},
                               [](ReorderBench& bench) {
                                 bench.keyboard().Line("3").Line("5");
                                 MoveBulletin(bench.program());
                               },
                               {{"BULLET4.BBS", P(5)},
                                {"BULLET4.CLR", A(5)},
                                {"BULLET5.BBS", P(3)},
                                {"BULLET5.CLR", A(3)},
                                {"bullet3.bbs", "twin"},
                                {"bullet5.bbs", "twin"}}},
                      TwinCase{"Delete",
                               "..x",
                               {"bullet3.bbs", "Bullet3.Clr"},
                               [](ReorderBench& bench) {
                                 bench.keyboard().Line("3").Type("Y");
                                 DeleteBulletin(bench.program());
                               },
                               {{"Bullet3.Clr", "twin"}, {"bullet3.bbs", "twin"}}}),
    [](const ::testing::TestParamInfo<TwinCase>& param) { return param.param.name; });

}  // namespace
}  // namespace kesmor::testing
