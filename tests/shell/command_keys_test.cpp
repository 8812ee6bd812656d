#include <gtest/gtest.h>

#include "shell/main_screen.h"
#include "support/headless.h"

namespace kesmor {
namespace {

TEST(CommandKeysTest, LettersInEitherCaseAndTheExtendedKeysWithTheirCodes) {
  struct Case {
    uint8_t code;
    CommandKey command;
  };
  const Case cases[] = {
      {'A', CommandKey::kAdd},         {'a', CommandKey::kAdd},
      {0x41, CommandKey::kAdd},        {0x61, CommandKey::kAdd},          // F7, Ctrl+F4
      {'C', CommandKey::kCreateMenus}, {0x63, CommandKey::kCreateMenus},  // F9, Ctrl+F6
      {'D', CommandKey::kDelete},      {0x64, CommandKey::kDelete},       // F10, Ctrl+F7
      {0x49, CommandKey::kInsert},     {0x69, CommandKey::kInsert},       // Page Up, Alt+F2
      {0x4D, CommandKey::kMove},       {0x6D, CommandKey::kMove},         // Right, Alt+F6
      {0x50, CommandKey::kPack},       {0x70, CommandKey::kPack},         // Down, Alt+F9
      {0x52, CommandKey::kRevise},     {0x72, CommandKey::kRevise},  // Insert, Ctrl+Print Screen
      {0x53, CommandKey::kSwap},       {0x73, CommandKey::kSwap},    // Delete, Ctrl+Left
      {0x58, CommandKey::kExit},       {0x78, CommandKey::kExit},    // Shift+F5, Alt+1
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CommandForCode(c.code), c.command) << "code " << int(c.code);
  }
  // Left 4Bh, Up 48h, Home 47h, End 4Fh, Enter, Escape, digits and the other letters.
  for (int code : {0x4B, 0x48, 0x47, 0x4F, 13, 27, int{'0'}, int{'9'}, int{'B'}, int{'e'}, int{'Q'},
                   int{'z'}, 0xC1, 0}) {
    EXPECT_EQ(CommandForCode(static_cast<uint8_t>(code)), CommandKey::kNone) << "code " << code;
  }
}

TEST(CommandKeysTest, TheLoopReadsAnExtendedKeyAsItsScanCode) {
  for (uint8_t exit_code : {testing::scan::kShiftF5, testing::scan::kAlt1}) {
    testing::HeadlessMachine machine;
    machine.keyboard().Extended(testing::scan::kLeft).Extended(exit_code);
    CommandLoop(machine.program());
    EXPECT_EQ(machine.keyboard().remaining(), 0u);
  }
}

}  // namespace
}  // namespace kesmor
