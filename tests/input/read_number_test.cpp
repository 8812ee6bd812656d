/*
 * Queues whole lines on a headless keyboard, lets the reader consume them, and checks the returned
 * value together with the tone log and the screen row. A refused entry makes the reader ask again
 * within the same call, so these tests queue an acceptable line behind it. Each table entry runs
 * on a fresh machine, which keeps earlier events, keys and cells out of its checks.
 */
#include "input/read_number.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/headless.h"

namespace kesmor {
namespace {

using testing::HeadlessMachine;
using testing::SoundEvent;

// Compared with the whole log, so a second tone or a different order fails too.
const std::vector<SoundEvent> kOneRefusal = {{SoundEvent::Kind::kSound, 100, 0},
                                             {SoundEvent::Kind::kDelay, 150, 0},
                                             {SoundEvent::Kind::kNoSound, 0, 150}};

struct Accepted {
  std::string entry;
  int16_t value;
};

TEST(ReadNumberTest, AcceptedEntriesAndTheirValues) {
  // Halves round to the even neighbour: 14.5 gives 14, 15.5 gives 16. Commas are dropped, so "1,5"
  // is 15. Malformed mixes of digits, signs and points, such as "1-2", are accepted as 0, not
  // refused.
  const std::vector<Accepted> cases = {
      {"", -10000},
      {"15", 15},
      {"+15", 15},
      {"15.", 15},
      {"15.4", 15},
      {"1,5", 15},
      {"1,000", 1000},
      {"14.5", 14},
      {"15.5", 16},
      {"2.5", 2},
      {"3.5", 4},
      {"-1.5", -2},
      {"0.5", 0},
      {"-0.5", 0},
      {".5", 0},
      {"-.75", -1},
      {"-", 0},
      {".", 0},
      {"1-2", 0},
      {"--1", 0},
      {"1.2.3", 0},
      {"+", 0},
      {"5+", 0},
      {",,,", 0},
      {"32767", 32767},
      {"-32768", -32768},
      {"32766.5", 32766},
      {"-32767.5", -32768},
      {"0000000000000000000000000000000000000000000000000000000000007", 7},
  };
  for (const Accepted& c : cases) {
    HeadlessMachine machine;
    machine.keyboard().Line(c.entry);
    EXPECT_EQ(ReadNumber(machine.program().console, 28, 18), c.value)
        << "entry \"" << c.entry << "\"";
    EXPECT_TRUE(machine.log().events().empty()) << "entry \"" << c.entry << "\" sounded a tone";
    EXPECT_EQ(machine.keyboard().remaining(), 0u);
  }
}

// A refused entry sounds the tone while its cells are blanked, then the field is read again: the
// second entry, 7, then stands alone at the field's column. An entry with commas is blanked over
// its length as typed, commas included.
TEST(ReadNumberTest, RefusedEntriesSoundTheToneBlankTheFieldAndReadAgain) {
  // The range applies before rounding: 32767.4 would round to 32767, yet it is refused.
  const std::vector<std::string> refused = {
      "32768", "32767.4", "-32768.5", "-40000", std::string(60, '9'), "abc", "1a", " 15", "15 ",
      "1 5",   "15#",     "1e3",      "40,000",
  };
  for (const std::string& entry : refused) {
    HeadlessMachine machine;
    machine.keyboard().Line(entry).Line("7");
    EXPECT_EQ(ReadNumber(machine.program().console, 28, 18), 7) << "entry \"" << entry << "\"";
    EXPECT_EQ(machine.log().events(), kOneRefusal) << "entry \"" << entry << "\"";
    // Columns count from 1: 27 blanks, the 7 at column 28, then 52 blanks fill the 80.
    EXPECT_EQ(machine.screen().RowText(18), std::string(27, ' ') + "7" + std::string(52, ' '))
        << "entry \"" << entry << "\"";
  }
}

TEST(ReadNumberTest, EveryRefusalSoundsUntilAnEntryIsAccepted) {
  HeadlessMachine machine;
  machine.keyboard().Line("x").Line("99999").Line("12");
  EXPECT_EQ(ReadNumber(machine.program().console, 26, 18), 12);
  // Two refusals of three events each; the accepted 12 adds none.
  EXPECT_EQ(machine.log().events().size(), 6u);
  EXPECT_EQ(machine.screen().RowText(18).substr(25, 3), "12 ");
}

// A long refused entry is blanked on its own row only: the field never leaves it.
TEST(ReadNumberTest, BlankingALongEntryStaysOnTheFieldsRow) {
  HeadlessMachine machine;
  // Sixty characters from column 28 would run to column 87, so blanking that wrapped would erase
  // some of these cells.
  for (int column = 1; column <= 80; ++column) machine.screen().SetCell(19, column, 'x', 7);
  machine.keyboard().Line(std::string(60, '5')).Line("1");
  EXPECT_EQ(ReadNumber(machine.program().console, 28, 18), 1);
  EXPECT_EQ(machine.screen().RowText(19), std::string(80, 'x'));
}

TEST(ReadNumberTest, TextKeepsCommasAndEmptyEntryTakesItsStandInText) {
  HeadlessMachine machine;
  machine.keyboard().Line("1,2,5").Line("");
  NumericText first = ReadNumericText(machine.program().console, 28, 18);
  EXPECT_EQ(first.text, "1,2,5");
  EXPECT_EQ(first.value, 125);
  // The value stays unrounded here; ReadNumber returns -10000 for the same empty entry.
  NumericText second = ReadNumericText(machine.program().console, 28, 18);
  EXPECT_EQ(second.text, "-9999.99999");
  EXPECT_DOUBLE_EQ(second.value, -9999.99999);
}

}  // namespace
}  // namespace kesmor
