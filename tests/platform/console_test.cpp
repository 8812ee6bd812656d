/*
 * Drives a console on a headless machine and checks the text, attributes and cursor position left
 * after writing and line input, and how a break surfaces as an exception.
 */
#include "platform/console.h"

#include <gtest/gtest.h>

#include "support/headless.h"

namespace kesmor {
namespace {

using testing::HeadlessMachine;

// Columns 5 to 80 hold exactly 76 characters, so the last one already wraps to row 24 and the line
// end moves on to row 25.
TEST(ConsoleTest, WritingTheLastColumnWrapsAndALineEndGoesToTheNextRow) {
  HeadlessMachine machine;
  Console& console = machine.program().console;
  console.GotoXY(5, 23);
  console.WriteLine(std::string(76, 'x'));  // ends in column 80
  EXPECT_EQ(console.WhereX(), 1);
  EXPECT_EQ(console.WhereY(), 25);
  EXPECT_EQ(machine.screen().RowText(24), std::string(80, ' '));
}

TEST(ConsoleTest, ALineEndOnTheBottomRowScrollsTheViewport) {
  HeadlessMachine machine;
  Console& console = machine.program().console;
  console.SetViewport(11, 3, 20, 4);
  console.set_text_attribute(0x1E);
  console.WriteLine("first");
  console.WriteLine("second");
  EXPECT_EQ(machine.screen().RowText(3).substr(10, 10), "second    ");
  EXPECT_EQ(machine.screen().RowText(4).substr(10, 10), std::string(10, ' '));
  // Attributes come as two hex digits per cell, so column 11 starts at offset 20; the row scrolled
  // in takes the current attribute.
  EXPECT_EQ(machine.screen().RowAttributes(4).substr(20, 20), "1E1E1E1E1E1E1E1E1E1E");
  EXPECT_EQ(machine.screen().RowText(5), std::string(80, ' '));
}

TEST(ConsoleTest, ReadLineEchoesEditsAndEndsOnTheNextRow) {
  HeadlessMachine machine;
  Console& console = machine.program().console;
  // The backspace removes the X; Left and Escape leave the text as it is.
  machine.keyboard().Type("NEWX\bS.TXT").Extended(testing::scan::kLeft).Type("\x1b\r");
  console.GotoXY(36, 18);
  EXPECT_EQ(console.ReadLine(), "NEWS.TXT");
  EXPECT_EQ(machine.screen().RowText(18).substr(35, 10), "NEWS.TXT  ");
  EXPECT_EQ(console.WhereX(), 1);
  EXPECT_EQ(console.WhereY(), 19);
}

TEST(ConsoleTest, ALongLineScrollsSidewaysAndNeverLeavesItsRow) {
  HeadlessMachine machine;
  Console& console = machine.program().console;
  std::string typed;
  for (int i = 0; i < 130; ++i) typed += static_cast<char>('a' + i % 26);
  machine.keyboard().Line(typed);
  console.GotoXY(55, 18);
  std::string line = console.ReadLine();
  // Of 130 characters typed, the last four are dropped; columns 55 to 79 show the final 25 of the
  // 126 kept.
  EXPECT_EQ(line, typed.substr(0, Console::kMaxLineLength));
  // The field shows the end of the text and keeps the last cell for the cursor.
  EXPECT_EQ(machine.screen().RowText(18).substr(54, 25), line.substr(126 - 25));
  EXPECT_EQ(machine.screen().RowText(19), std::string(80, ' '));
  EXPECT_EQ(machine.screen().RowText(17), std::string(80, ' '));
}

TEST(ConsoleTest, AKeyboardBreakEndsTheProgramAtTheNextWrite) {
  HeadlessMachine machine;
  machine.keyboard().Break();
  // Polled outside the try block, so an exception here would fail the test: the write has to raise
  // it.
  machine.keyboard().KeyAvailable();
  try {
    machine.program().console.Write("x");
    FAIL() << "the break must end the program";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.status, 255);
  }
}

}  // namespace
}  // namespace kesmor
