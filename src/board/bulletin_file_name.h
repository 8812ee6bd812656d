#ifndef KESMOR_BOARD_BULLETIN_FILE_NAME_H_
#define KESMOR_BOARD_BULLETIN_FILE_NAME_H_

#include <string>

namespace kesmor {

enum class BulletinKind { kPlain, kAnsi };

// Slot n's bulletin file: "BULLET" n ".BBS" (plain) or ".CLR" (ANSI), n without leading zeros.
std::string BulletinFileName(int n, BulletinKind kind);

// n in decimal, as spliced into command lines: at most 2 characters for a slot number.
std::string SlotNumberText(int n);

}  // namespace kesmor

#endif  // KESMOR_BOARD_BULLETIN_FILE_NAME_H_
