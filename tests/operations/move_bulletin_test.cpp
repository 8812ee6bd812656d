#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "operations/operations.h"
#include "support/reorder_bench.h"

namespace kesmor::testing {
namespace {

using Lines = std::vector<std::string>;

std::string Bbs(int n) { return "BULLET" + std::to_string(n) + ".BBS"; }
std::string Clr(int n) { return "BULLET" + std::to_string(n) + ".CLR"; }

void Append(Lines& to, const Lines& more) { to.insert(to.end(), more.begin(), more.end()); }

// The command lines of each group of a move, as the operator's manual lists them.
Lines Park(int s, bool ansi) {
  if (!ansi) return {"/C COPY " + Bbs(s) + " TEMP.BBS > NUL", "/C DEL " + Bbs(s) + " > NUL"};
  return {"/C COPY " + Bbs(s) + " TEMP.BBS > NUL", "/C COPY " + Clr(s) + " TEMP.CLR > NUL",
          "/C DEL " + Bbs(s) + " > NUL", "/C DEL " + Clr(s) + " > NUL"};
}
Lines Shift(int f, int g, bool ansi) {
  Lines lines = {"/C COPY " + Bbs(f) + " " + Bbs(g) + " > NUL", "/C DEL " + Bbs(f) + " > NUL"};
  if (ansi) {
    Append(lines, {"/C COPY " + Clr(f) + " " + Clr(g) + " > NUL", "/C DEL " + Clr(f) + " > NUL"});
  }
  return lines;
}
Lines Place(int t, bool ansi) {
  if (!ansi) return {"/C COPY TEMP.BBS " + Bbs(t) + " > NUL", "/C DEL TEMP.BBS > NUL"};
  return {"/C COPY TEMP.BBS " + Bbs(t) + " > NUL", "/C COPY TEMP.CLR " + Clr(t) + " > NUL",
          "/C DEL TEMP.BBS > NUL", "/C DEL TEMP.CLR > NUL"};
}
Lines Concat(std::initializer_list<Lines> groups) {
  Lines lines;
  for (const Lines& group : groups) Append(lines, group);
  return lines;
}

struct MoveCase {
  std::string name;
  bool ansi_files;
  const char* board;
  const char* source;
  const char* target;
  Lines commands;
  std::vector<int> plain;  // bulletin in each slot afterwards
  std::vector<int> ansi;   // bulletin whose .CLR file each slot has afterwards
};

void PrintTo(const MoveCase& c, std::ostream* out) {
  *out << "move \"" << c.source << "\" to \"" << c.target << "\" on " << c.board
       << (c.ansi_files ? "" : ", ANSI files off");
}

class MoveCaseTest : public ::testing::TestWithParam<MoveCase> {};

TEST_P(MoveCaseTest, MovesDescriptionsAndFilesWithTheseCommands) {
  const MoveCase& c = GetParam();
  ReorderBench bench(c.ansi_files);
  bench.PutPattern(c.board);
  bench.keyboard().Line(c.source).Line(c.target);

  MoveBulletin(bench.program());

  EXPECT_EQ(bench.commands(), c.commands);
  ExpectBoard(bench, c.plain, c.ansi);
  EXPECT_EQ(bench.keyboard().remaining(), 0u);
  EXPECT_TRUE(bench.program().data_changed);
  EXPECT_TRUE(bench.cursor_hidden_at_every_command());
  EXPECT_FALSE(bench.screen().cursor_visible());
  EXPECT_EQ(bench.screen().RowText(4).substr(0, 48),
            "    1) " + bench.program().table.slot(1) + "       11) ");
}

std::vector<int> Numbers(int from, int to) {
  std::vector<int> numbers;
  for (int n = from; n <= to; ++n) numbers.push_back(n);
  return numbers;
}

MoveCase TwentyToOne() {
  Lines commands = Park(20, true);
  for (int i = 20; i >= 2; --i) Append(commands, Shift(i - 1, i, true));
  Append(commands, Place(1, true));
  std::vector<int> after = Numbers(1, 19);
  after.insert(after.begin(), 20);
  return {"TwentyToOneAllInUse", true, "xxxxxxxxxxxxxxxxxxxx", "20", "1", commands, after, after};
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MoveCaseTest,
    ::testing::ValuesIn(WithAnsiOffTwins<MoveCase>(
        {MoveCase{"TwoToFourAnsiOff",
                  false,
                  "xxxxx",
                  "2",
                  "4",
                  {"/C COPY BULLET2.BBS TEMP.BBS > NUL", "/C DEL BULLET2.BBS > NUL",
                   "/C COPY BULLET3.BBS BULLET2.BBS > NUL", "/C DEL BULLET3.BBS > NUL",
                   "/C COPY BULLET4.BBS BULLET3.BBS > NUL", "/C DEL BULLET4.BBS > NUL",
                   "/C COPY BULLET5.BBS BULLET4.BBS > NUL", "/C DEL BULLET5.BBS > NUL",
                   "/C COPY BULLET4.BBS BULLET5.BBS > NUL", "/C DEL BULLET4.BBS > NUL",
                   "/C COPY TEMP.BBS BULLET4.BBS > NUL", "/C DEL TEMP.BBS > NUL"},
                  {1, 3, 4, 2, 5},
                  {1, 2, 3, 4, 5}},
         MoveCase{"TwoToFour",
                  true,
                  "xxxxx",
                  "2",
                  "4",
                  Concat({Park(2, true), Shift(3, 2, true), Shift(4, 3, true), Shift(5, 4, true),
                          Shift(4, 5, true), Place(4, true)}),
                  {1, 3, 4, 2, 5},
                  {1, 3, 4, 2, 5}},
         MoveCase{"FourToTwo",
                  true,
                  "xxxxx",
                  "4",
                  "2",
                  Concat({Park(4, true), Shift(5, 4, true), Shift(4, 5, true), Shift(3, 4, true),
                          Shift(2, 3, true), Place(2, true)}),
                  {1, 4, 2, 3, 5},
                  {1, 4, 2, 3, 5}},
         MoveCase{"ToAFreeSlot",
                  true,
                  "xxxxx",
                  "2",
                  "9",
                  {"/C COPY BULLET2.BBS BULLET9.BBS > NUL", "/C COPY BULLET2.CLR BULLET9.CLR > NUL",
                   "/C DEL BULLET2.BBS > NUL", "/C DEL BULLET2.CLR > NUL"},
                  {1, 0, 3, 4, 5, 0, 0, 0, 2},
                  {1, 0, 3, 4, 5, 0, 0, 0, 2}},
         MoveCase{"ToAFreeSlotAnsiOff",
                  false,
                  "xxxxx",
                  "2",
                  "9",
                  {"/C COPY BULLET2.BBS BULLET9.BBS > NUL", "/C DEL BULLET2.BBS > NUL"},
                  {1, 0, 3, 4, 5, 0, 0, 0, 2},
                  {1, 2, 3, 4, 5}},
         TwentyToOne(),
         MoveCase{"ToItsOwnNumber",
                  true,
                  "xxxxx",
                  "3",
                  "3",
                  Concat({Park(3, true), Shift(4, 3, true), Shift(5, 4, true), Shift(4, 5, true),
                          Shift(3, 4, true), Place(3, true)}),
                  {1, 2, 3, 4, 5},
                  {1, 2, 3, 4, 5}}},
        [](const MoveCase& c) { return std::string_view(c.board); })),
    [](const auto& case_info) { return std::string(case_info.param.name); });

TEST(MoveTest, AsksSourceThenTargetWithTheCursorShowing) {
  ReorderBench bench(true);
  bench.PutPattern("xxxxx");
  bench.keyboard().Line("2").Line("4");

  MoveBulletin(bench.program());

  const std::vector<KeyReadView>& reads = bench.keyboard().reads();
  ASSERT_EQ(reads.size(), 4u);
  EXPECT_EQ(reads[0].status_line, "Enter a bulletin number:");
  EXPECT_EQ(reads[0].cursor_column, 26);
  EXPECT_EQ(reads[0].cursor_row, 18);
  EXPECT_EQ(reads[2].status_line, "Move to number:");
  EXPECT_EQ(reads[2].cursor_column, 17);
  for (const KeyReadView& read : reads) EXPECT_TRUE(read.cursor_visible);
  EXPECT_EQ(bench.screen().RowText(18), std::string(80, ' '));
}

// A source outside 1 to 20 or a free source asks no target; a target outside 1 to 20 moves
// nothing. Either way the table is saved unchanged and the list is not redrawn.
TEST(MoveTest, RefusedNumbersChangeNothingButSaveTheTable) {
  struct Refusal {
    Lines answers;
    bool asks_target;
  };
  const std::vector<Refusal> refusals = {{{"0"}, false},    {{"21"}, false},    {{""}, false},
                                         {{"7"}, false},    {{"2", "0"}, true}, {{"2", "21"}, true},
                                         {{"2", ""}, true}, {{"2", "-1"}, true}};
  for (const Refusal& refusal : refusals) {
    SCOPED_TRACE(refusal.answers.front() + (refusal.asks_target ? " then a bad target" : ""));
    ReorderBench bench(true);
    bench.PutPattern("xxxxx");
    for (const std::string& answer : refusal.answers) bench.keyboard().Line(answer);

    MoveBulletin(bench.program());

    EXPECT_TRUE(bench.commands().empty());
    ExpectBoard(bench, {1, 2, 3, 4, 5}, {1, 2, 3, 4, 5});
    EXPECT_EQ(bench.keyboard().remaining(), 0u);
    bool target_asked = false;
    for (const KeyReadView& read : bench.keyboard().reads()) {
      target_asked = target_asked || read.status_line == "Move to number:";
    }
    EXPECT_EQ(target_asked, refusal.asks_target);
    EXPECT_TRUE(bench.program().data_changed);
    EXPECT_FALSE(bench.screen().cursor_visible());
    EXPECT_EQ(bench.screen().RowText(4), std::string(80, ' '));
  }
}

// Files a free target still holds (Add with an empty description installs them) go to the
// source's number, which takes the free slot's place, instead of being copied over.
TEST(MoveTest, FilesUnderAFreeTargetGoToTheSourceNumber) {
  ReorderBench bench(true);
  bench.PutPattern("xxxxx");
  bench.PutFilesUnderFreeSlot(9, "Leftover");
  bench.keyboard().Line("2").Line("9");

  MoveBulletin(bench.program());

  EXPECT_EQ(bench.commands(),
            (Lines{"/C COPY BULLET9.BBS TEMP.BBS > NUL", "/C COPY BULLET9.CLR TEMP.CLR > NUL",
                   "/C DEL BULLET9.BBS > NUL", "/C DEL BULLET9.CLR > NUL",
                   "/C COPY BULLET2.BBS BULLET9.BBS > NUL", "/C COPY BULLET2.CLR BULLET9.CLR > NUL",
                   "/C DEL BULLET2.BBS > NUL", "/C DEL BULLET2.CLR > NUL",
                   "/C COPY TEMP.BBS BULLET2.BBS > NUL", "/C COPY TEMP.CLR BULLET2.CLR > NUL",
                   "/C DEL TEMP.BBS > NUL", "/C DEL TEMP.CLR > NUL"}));
  EXPECT_TRUE(bench.program().table.IsFree(2));
  EXPECT_EQ(bench.program().table.slot(9), "Bulletin 2                    ");
  EXPECT_EQ(bench.ReadFile("BULLET9.BBS"), PlainContent("Bulletin 2"));
  EXPECT_EQ(bench.ReadFile("BULLET2.BBS"), PlainContent("Leftover"));
  EXPECT_EQ(bench.ReadFile("BULLET2.CLR"), AnsiContent("Leftover"));
}

// A free slot with files inside the range that closes up shifts with its files, so the next
// bulletin's files are not copied over them.
TEST(MoveTest, FilesUnderAFreeSlotShiftWithIt) {
  ReorderBench bench(true);
  bench.PutPattern("xx.xx");
  bench.PutFilesUnderFreeSlot(3, "Leftover");
  bench.keyboard().Line("1").Line("5");

  MoveBulletin(bench.program());

  EXPECT_EQ(bench.commands(), Concat({Park(1, true), Shift(2, 1, true), Shift(3, 2, true),
                                      Shift(4, 3, true), Shift(5, 4, true), Place(5, true)}));
  const BulletinTable& table = bench.program().table;
  EXPECT_EQ(table.slot(1), "Bulletin 2                    ");
  EXPECT_TRUE(table.IsFree(2));
  EXPECT_EQ(table.slot(3), "Bulletin 4                    ");
  EXPECT_EQ(table.slot(5), "Bulletin 1                    ");
  EXPECT_EQ(bench.ReadFile("BULLET2.BBS"), PlainContent("Leftover"));
  EXPECT_EQ(bench.ReadFile("BULLET2.CLR"), AnsiContent("Leftover"));
  EXPECT_EQ(bench.ReadFile("BULLET3.BBS"), PlainContent("Bulletin 4"));
  EXPECT_EQ(bench.ReadFile("BULLET5.CLR"), AnsiContent("Bulletin 1"));
}

TEST(MoveTest, FailedCommandPutsEverythingBack) {
  ReorderBench bench(true);
  bench.PutPattern("xxxxx");
  std::filesystem::permissions(bench.board_path() / "BULLET5.CLR",
                               std::filesystem::perms::owner_read);
  bench.keyboard().Line("2").Line("4");

  MoveBulletin(bench.program());

  EXPECT_EQ(bench.commands().back(), "/C DEL BULLET5.CLR > NUL");
  EXPECT_EQ(bench.outcomes().back(), CommandOutcome::kFailed);
  ExpectBoard(bench, {1, 2, 3, 4, 5}, {1, 2, 3, 4, 5});
  ASSERT_FALSE(bench.log().events().empty());
  EXPECT_EQ(bench.log().events().front().value, 100);
}

}  // namespace
}  // namespace kesmor::testing
