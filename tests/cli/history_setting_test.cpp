// KESMOR_HISTORY as every front end reads it: one reading for the keys and every subcommand,
// leading zeros taken, a 0 in a pair of bounds refused rather than taken for "off", and a value of
// another form refused in one line, status 64, by the subcommands that only read too.
#include "board/history_setting.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/board_snapshot.h"
#include "support/headless.h"
#include "support/subcommand_run.h"

namespace kesmor::testing {
namespace {

// Each unit is 1024 times the one before. The 64-bit type is needed by the largest case below:
// kGiB * kGiB is 2^60, which would overflow 32 bits.
constexpr std::uint64_t kKiB = 1024;
constexpr std::uint64_t kMiB = kKiB * 1024;
constexpr std::uint64_t kGiB = kMiB * 1024;

// Both endings start with the colon that follows the refused value directly and end with the
// newline, because the tests compare the whole message exactly.
constexpr char kForm[] =
    ": it takes UNITS or UNITS,BYTES (K, M or G after BYTES), 0 for no history\n";
constexpr char kZero[] = ": neither bound may be 0 (0 alone keeps no history)\n";

// One value and its expected reading. A row with bounds expects no problem text; a row without
// them must give the refusal's ending in why.
struct SettingCase {
  // Also serves as the test's name suffix, through CaseName().
  const char* name;
  // Null stands for a variable that is not set, which must read the same as an empty one.
  const char* value;
  std::optional<HistoryBounds> bounds;
  const char* why = "";  // the refusal's end, after the value
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// SettingCase; without it a failure would show the struct's raw bytes.
void PrintTo(const SettingCase& c, std::ostream* out) { *out << c.name; }

class HistorySettingTest : public ::testing::TestWithParam<SettingCase> {};

TEST_P(HistorySettingTest, TakesUnitsAndBytesWithTheirSuffixesAndRefusesAnythingElseInOneLine) {
  const HistorySetting setting = ParseHistorySetting(GetParam().value);
  EXPECT_EQ(setting.bounds, GetParam().bounds);
  // Only the chosen branch is evaluated, which matters for the null value: building a std::string
  // from it would be undefined. A row with a null value must therefore have bounds.
  EXPECT_EQ(setting.problem,
            GetParam().bounds
                ? std::string()
                : "kesmor: KESMOR_HISTORY is " + std::string(GetParam().value) + GetParam().why);
}

// The rows pair each limit with the first value past it: 100000 units are taken and 100001
// refused; 1073741824G is 2^30 * 2^30 = 2^60 bytes and is taken, one G more is refused. Units
// given alone get 64 MiB for bytes. Zeros alone turn both bounds to 0, while a 0 on either side of
// a comma gets the kZero ending.
INSTANTIATE_TEST_SUITE_P(
    Values, HistorySettingTest,
    ::testing::Values(SettingCase{"unset", nullptr, HistoryBounds{20, 64 * kMiB}},
                      SettingCase{"empty", "", HistoryBounds{20, 64 * kMiB}},
                      SettingCase{"off", "0", HistoryBounds{0, 0}},
                      SettingCase{"off_with_zeros", "000", HistoryBounds{0, 0}},
                      SettingCase{"units_only", "5", HistoryBounds{5, 64 * kMiB}},
                      SettingCase{"leading_zero", "05", HistoryBounds{5, 64 * kMiB}},
                      SettingCase{"leading_zero_bytes", "5,01K", HistoryBounds{5, kKiB}},
                      SettingCase{"kibibytes", "5,1K", HistoryBounds{5, kKiB}},
                      SettingCase{"mebibytes", "5,2M", HistoryBounds{5, 2 * kMiB}},
                      SettingCase{"gibibytes", "5,1G", HistoryBounds{5, kGiB}},
                      SettingCase{"plain_bytes", "5,100", HistoryBounds{5, 100}},
                      SettingCase{"most_units", "100000", HistoryBounds{100000, 64 * kMiB}},
                      SettingCase{"most_units_zeros", "000100000",
                                  HistoryBounds{100000, 64 * kMiB}},
                      SettingCase{"most_bytes", "1,1073741824G", HistoryBounds{1, kGiB* kGiB}},
                      SettingCase{"no_bytes", "5,0", std::nullopt, kZero},
                      SettingCase{"no_bytes_suffix", "5,00M", std::nullopt, kZero},
                      SettingCase{"no_units", "0,1M", std::nullopt, kZero},
                      SettingCase{"too_many_units", "100001", std::nullopt, kForm},
                      SettingCase{"bytes_past_an_exbibyte", "1,1073741825G", std::nullopt, kForm},
                      SettingCase{"twenty_digits", "99999999999999999999", std::nullopt, kForm},
                      SettingCase{"negative", "-1", std::nullopt, kForm},
                      SettingCase{"plus", "+5", std::nullopt, kForm},
                      SettingCase{"space", " 5", std::nullopt, kForm},
                      SettingCase{"trailing_comma", "5,", std::nullopt, kForm},
                      SettingCase{"leading_comma", ",5", std::nullopt, kForm},
                      SettingCase{"suffix_alone", "5,K", std::nullopt, kForm},
                      SettingCase{"small_suffix", "5,1k", std::nullopt, kForm},
                      SettingCase{"other_suffix", "5,1T", std::nullopt, kForm},
                      SettingCase{"suffix_on_units", "5K", std::nullopt, kForm},
                      SettingCase{"three_parts", "5,1,2", std::nullopt, kForm},
                      SettingCase{"word", "many", std::nullopt, kForm}),
    CaseName());

TEST(HistorySettingTest, EscapesTheValueItRefuses) {
  // The value holds a real escape byte, and the message must show it as the four characters \x1b,
  // so that printing the refusal can't send a control sequence to the terminal.
  EXPECT_EQ(ParseHistorySetting("5,\x1b[2J").problem,
            "kesmor: KESMOR_HISTORY is 5,\\x1b[2J: it takes UNITS or UNITS,BYTES (K, M or G after "
            "BYTES), 0 for no history\n");
}

void WriteBoard(const TempBoard& board) {
  board.WriteFile("KESMOR.CFG", "No\r\nNo\r\nSetting test\r\n0;33;44\r\n0;30;47\r\n");
  board.WriteFile("KESMOR.DAT", DataFileOf({"Bulletin 1", "Bulletin 2"}));
  board.WriteFile("BULLET1.BBS", "plain 1");
  board.WriteFile("BULLET2.BBS", "plain 2");
}

// Every subcommand refuses a value not of the form the same way, the ones that only read too,
// before anything is read or changed.
TEST(HistorySettingTest, EverySubcommandRefusesAValueNotOfTheFormAlike) {
  TempBoard board;
  WriteBoard(board);
  // Taken before the first run and compared once after all 18 (two values, nine commands), so a
  // change made by any of them shows at the end.
  const DirectorySnapshot before = SnapshotOf(board.board_path());
  for (const std::string value : {"lots", "5,0"}) {
    // Picks the ending by the value itself: another malformed value added to the loop would be
    // expected to end in kZero unless this choice is extended.
    const std::string line =
        "kesmor: KESMOR_HISTORY is " + value + (value == "lots" ? kForm : kZero);
    for (const std::vector<std::string>& command :
         std::vector<std::vector<std::string>>{{"history"},
                                               {"history", "--json"},
                                               {"list"},
                                               {"check"},
                                               {"show", "1"},
                                               {"swap", "1", "2"},
                                               {"undo"},
                                               {"recover"},
                                               {"menus"}}) {
      // Only the first word is traced, so the two history rows look alike in a failure.
      SCOPED_TRACE(value + " " + command[0]);
      const SubcommandEnd run =
          RunSubcommand(KESMOR_BINARY, board.board_path(), command, {"KESMOR_HISTORY=" + value});
      EXPECT_EQ(run.status, 64);
      EXPECT_EQ(run.out, "");
      EXPECT_EQ(run.errors, line);
    }
  }
  EXPECT_EQ(SnapshotOf(board.board_path()), before);
}

// A bound with leading zeros is the number: the history keeps that many entries.
TEST(HistorySettingTest, LeadingZerosAreTheNumber) {
  TempBoard board;
  WriteBoard(board);
  // Three swaps against a bound of two: the third must push entry 1 out, leaving 3 and 2.
  for (int i = 0; i < 3; ++i) {
    const SubcommandEnd swap =
        RunSubcommand(KESMOR_BINARY, board.board_path(), {"swap", "1", "2"}, {"KESMOR_HISTORY=02"});
    // Stops here on a failure, since the count below holds only if all three swaps were recorded.
    ASSERT_EQ(swap.status, 0) << swap.errors;
    EXPECT_EQ(swap.errors, "");
  }
  // No setting is passed this time, so the listing isn't limited by the 02 and shows what the
  // swaps left.
  const SubcommandEnd history = RunSubcommand(KESMOR_BINARY, board.board_path(), {"history"});
  ASSERT_EQ(history.status, 0);
  // One line per entry, so the newlines count the entries.
  EXPECT_EQ(std::count(history.out.begin(), history.out.end(), '\n'), 2) << history.out;
  // With position 0, rfind can match only at the start, making this a prefix test: the newest
  // entry comes first and is still numbered 3 after the oldest was dropped.
  EXPECT_EQ(history.out.rfind("3  ", 0), 0u) << history.out;
}

}  // namespace
}  // namespace kesmor::testing
