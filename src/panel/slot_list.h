// The main screen's list of the twenty slots: where each line stands, and its drawing.
#ifndef KESMOR_PANEL_SLOT_LIST_H_
#define KESMOR_PANEL_SLOT_LIST_H_

#include "board/bulletin_table.h"

namespace kesmor {

class Console;

struct ScreenPosition {
  int column;
  int row;
};

// Where slot n's line starts: column 4, rows 4 to 13 for slots 1 to 10; column 45 for 11 to 20.
ScreenPosition SlotLinePosition(int n);
// Where slot n's description starts: four columns right of its line's start.
ScreenPosition DescriptionPosition(int n);

// Writes slot n's line (" 1) " and the description) at its position, then a line end.
void DrawSlotLine(Console& console, const BulletinTable& table, int n);
// Redraws all twenty slot lines.
void RedrawSlotList(Console& console, const BulletinTable& table);
// Writes slot n's description alone at its description position, then a line end.
void RedrawDescription(Console& console, const BulletinTable& table, int n);

}  // namespace kesmor

#endif  // KESMOR_PANEL_SLOT_LIST_H_
