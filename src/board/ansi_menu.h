#ifndef KESMOR_BOARD_ANSI_MENU_H_
#define KESMOR_BOARD_ANSI_MENU_H_

#include <string>
#include <vector>

#include "base/board_names.h"
#include "board/bulletin_table.h"
#include "board/configuration.h"

namespace kesmor {

// The 16 lines of BULLETIN.CLR, without line ends: the title on a bar in the frame colour, the
// twenty slots on a panel in the panel colour, with a black band right of and below the panel.
// frame_color and panel_color go into the escape sequences exactly as they stand; a line they make
// longer than 255 bytes keeps its first 255.
std::vector<std::string> AnsiMenuLines(const Configuration& config, const BulletinTable& table);

}  // namespace kesmor

#endif  // KESMOR_BOARD_ANSI_MENU_H_
