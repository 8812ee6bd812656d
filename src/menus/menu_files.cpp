#include "menus/menu_files.h"

#include "shell/program.h"

namespace kesmor {

void WriteMenuFiles(Program& program) { program.data_changed = false; }

}  // namespace kesmor
