#include "shell/title_screen.h"

#include "shell/program.h"

namespace kesmor {

void ShowTitleScreen(Program&) {}

}  // namespace kesmor
