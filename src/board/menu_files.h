// The menus: the lines of BULLETIN.BBS and BULLETIN.CLR, and both files written.
#ifndef KESMOR_BOARD_MENU_FILES_H_
#define KESMOR_BOARD_MENU_FILES_H_

#include <string>
#include <vector>

#include "base/board_names.h"
#include "board/bulletin_table.h"
#include "board/configuration.h"
#include "store/board_work.h"
#include "store/dos_text_file.h"

namespace kesmor {

// The 15 lines of BULLETIN.BBS, without line ends: boxed in code page 437 frame characters when
// framed_menu is on, plain otherwise. Every description is written as stored, free slots as their
// dots, so the menu always lists all twenty numbers.
std::vector<std::string> PlainMenuLines(const Configuration& config, const BulletinTable& table);

// The 16 lines of BULLETIN.CLR, without line ends: the title on a bar in the frame colour, the
// twenty slots on a panel in the panel colour, with a black band right of and below the panel.
// frame_color and panel_color go into the escape sequences exactly as they stand; a line they make
// longer than 255 bytes keeps its first 255.
std::vector<std::string> AnsiMenuLines(const Configuration& config, const BulletinTable& table);

// Writes BULLETIN.BBS and, with ANSI files on, BULLETIN.CLR from the table and the configuration.
// With ANSI files off an existing BULLETIN.CLR is left as it was. Each file replaces the old one
// whole; a failure ends the program through FatalError, leaving the old file of the failed write
// in place. With `work` each flush is its (BoardWork::Flush): a running unit keeps the old file
// first.
void WriteMenuFiles(const BoardDirectory& board, const Configuration& config,
                    const BulletinTable& table, BoardWork* work = nullptr);

}  // namespace kesmor

#endif  // KESMOR_BOARD_MENU_FILES_H_
