#ifndef KESMOR_MENUS_MENU_FILES_H_
#define KESMOR_MENUS_MENU_FILES_H_

namespace kesmor {

struct Program;

// Writes BULLETIN.BBS and, with ANSI files on, BULLETIN.CLR from the table and the configuration,
// then clears data_changed. With ANSI files off an existing BULLETIN.CLR is left as it was. Each
// file replaces the old one whole; a failure ends the program through FatalError, leaving the old
// file of the failed write in place and data_changed set.
void WriteMenuFiles(Program& program);

}  // namespace kesmor

#endif  // KESMOR_MENUS_MENU_FILES_H_
