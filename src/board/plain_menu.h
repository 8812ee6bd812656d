#ifndef KESMOR_BOARD_PLAIN_MENU_H_
#define KESMOR_BOARD_PLAIN_MENU_H_

#include <string>
#include <vector>

#include "base/board_names.h"
#include "board/bulletin_table.h"
#include "board/configuration.h"

namespace kesmor {

// The 15 lines of BULLETIN.BBS, without line ends: boxed in code page 437 frame characters when
// framed_menu is on, plain otherwise. Every description is written as stored, free slots as their
// dots, so the menu always lists all twenty numbers.
std::vector<std::string> PlainMenuLines(const Configuration& config, const BulletinTable& table);

}  // namespace kesmor

#endif  // KESMOR_BOARD_PLAIN_MENU_H_
