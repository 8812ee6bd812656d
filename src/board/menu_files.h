#ifndef KESMOR_BOARD_MENU_FILES_H_
#define KESMOR_BOARD_MENU_FILES_H_

#include "board/bulletin_table.h"
#include "board/configuration.h"
#include "store/board_work.h"
#include "store/dos_text_file.h"

namespace kesmor {

// Writes BULLETIN.BBS and, with ANSI files on, BULLETIN.CLR from the table and the configuration.
// With ANSI files off an existing BULLETIN.CLR is left as it was. Each file replaces the old one
// whole; a failure ends the program through FatalError, leaving the old file of the failed write
// in place. With `work` each flush is its (BoardWork::Flush): a running unit keeps the old file
// first.
void WriteMenuFiles(const BoardDirectory& board, const Configuration& config,
                    const BulletinTable& table, BoardWork* work = nullptr);

}  // namespace kesmor

#endif  // KESMOR_BOARD_MENU_FILES_H_
