#ifndef KESMOR_MENUS_MENU_FILES_H_
#define KESMOR_MENUS_MENU_FILES_H_

namespace kesmor {

struct Program;

// Writes BULLETIN.BBS and, with ANSI files on, BULLETIN.CLR from the table and the configuration,
// then clears data_changed.
void WriteMenuFiles(Program& program);

}  // namespace kesmor

#endif  // KESMOR_MENUS_MENU_FILES_H_
