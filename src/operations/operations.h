// The commands of the main screen's keys, and the cursor they show while they ask.
#ifndef KESMOR_OPERATIONS_OPERATIONS_H_
#define KESMOR_OPERATIONS_OPERATIONS_H_

#include <initializer_list>
#include <string>

namespace kesmor {

struct Program;

// The operations of the main screen's command keys. Each asks its questions on the status line,
// changes the table and the bulletin files, redraws what it changed and saves the table.
// A command at the keys as the board's history tells it: the key and the numbers typed after it,
// "S 1 20".
std::string KeyForm(char key, std::initializer_list<int> numbers);

void AddBulletin(Program& program);     // A
void InsertBulletin(Program& program);  // I
void ReviseEntry(Program& program);     // R
void DeleteBulletin(Program& program);  // D
void SwapBulletins(Program& program);   // S
void MoveBulletin(Program& program);    // M
void PackBulletins(Program& program);   // P

// Shows the cursor (the operator's shape, InitialCursorShape) or hides it.
void ShowCursor(Program& program);
void HideCursor(Program& program);

}  // namespace kesmor

#endif  // KESMOR_OPERATIONS_OPERATIONS_H_
