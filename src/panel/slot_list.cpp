// The slot lines drawn at their places, one, a description, or all twenty.
#include "panel/slot_list.h"

#include <string>

#include "platform/console.h"

namespace kesmor {

ScreenPosition SlotLinePosition(int n) {
  // Slot 10 ends the left column at row 13 (10 + 3), and slot 11 starts the right one at row 4 (11
  // - 7).
  return n <= 10 ? ScreenPosition{4, n + 3} : ScreenPosition{45, n - 7};
}

ScreenPosition DescriptionPosition(int n) {
  ScreenPosition at = SlotLinePosition(n);
  return {at.column + 4, at.row};
}

void DrawSlotLine(Console& console, const BulletinTable& table, int n) {
  ScreenPosition at = SlotLinePosition(n);
  // The space before one-digit numbers keeps the prefix four characters wide for slots 1 to 20,
  // matching the offset in DescriptionPosition.
  std::string line = (n < 10 ? " " : "") + std::to_string(n) + ") " + table.slot(n);
  console.GotoXY(at.column, at.row);
  console.WriteLine(line);
}

void RedrawSlotList(Console& console, const BulletinTable& table) {
  for (int n = 1; n <= kSlotCount; ++n) DrawSlotLine(console, table, n);
}

void RedrawDescription(Console& console, const BulletinTable& table, int n) {
  ScreenPosition at = DescriptionPosition(n);
  console.GotoXY(at.column, at.row);
  console.WriteLine(table.slot(n));
}

}  // namespace kesmor
