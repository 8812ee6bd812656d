#ifndef KESMOR_TESTS_SUPPORT_MENU_BOARD_H_
#define KESMOR_TESTS_SUPPORT_MENU_BOARD_H_

#include <string>
#include <vector>

#include "board/bulletin_table.h"

namespace kesmor::testing {

// The title of the menu tests' board, exactly 30 bytes.
inline constexpr char kMenuBoardTitle[] = "    Harbourlight Bulletins    ";

// Slot k's description on the menu tests' board, 30 bytes as the table holds it: a few bulletins,
// one of exactly 30 characters, with free slots (30 dots) among them.
std::string MenuBoardSlot(int k);

// The menu tests' board as a table.
BulletinTable MenuBoardTable();

// The menu tests' board as a KESMOR.DAT.
std::string MenuBoardDataFile();

// A DOS text file's lines without their CR LF. Fails the test when bytes follow the last CR LF.
std::vector<std::string> DosLines(const std::string& file);

}  // namespace kesmor::testing

#endif  // KESMOR_TESTS_SUPPORT_MENU_BOARD_H_
