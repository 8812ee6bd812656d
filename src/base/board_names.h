// The board's names: its files, a slot's bulletin files, and names compared as DOS compares them.
#ifndef KESMOR_BASE_BOARD_NAMES_H_
#define KESMOR_BASE_BOARD_NAMES_H_

#include <string>
#include <string_view>
#include <vector>

namespace kesmor {

// The board's names: the files the program reads and writes in the board directory, each in its
// DOS upper-case form. Any name in another letter case stands for the same file.
inline constexpr char kConfigurationFileName[] = "KESMOR.CFG";
inline constexpr char kDataFileName[] = "KESMOR.DAT";
inline constexpr char kPlainMenuFileName[] = "BULLETIN.BBS";
inline constexpr char kAnsiMenuFileName[] = "BULLETIN.CLR";
// The work files: a bulletin's two files parked while others move, and the header steps' two.
inline constexpr char kParkedPlainFileName[] = "TEMP.BBS";
inline constexpr char kParkedAnsiFileName[] = "TEMP.CLR";
inline constexpr char kWorkFileName[] = "TFILE";
inline constexpr char kHeaderFileName[] = "HEADER";

// The number of bulletin slots; slot n's files are BULLET<n>.BBS and BULLET<n>.CLR.
inline constexpr int kSlotCount = 20;

enum class BulletinKind { kPlain, kAnsi };

// Slot n's bulletin file: "BULLET" n ".BBS" (plain) or ".CLR" (ANSI), n without leading zeros.
std::string BulletinFileName(int n, BulletinKind kind);

// The slot whose bulletin file the name is, in any letter case (BULLET7.clr: 7); 0 for any other.
int SlotOfFileName(std::string_view name);

// n in decimal: at most 2 characters for a slot number.
std::string SlotNumberText(int n);

// ASCII letters compared without their case, as DOS compares names.
bool SameIgnoringCase(std::string_view a, std::string_view b);
// The DOS upper-case form of a name: ASCII letters only.
std::string UpperCase(std::string_view text);

// Every name of the board, in this order: KESMOR.CFG, KESMOR.DAT, BULLETIN.BBS, BULLETIN.CLR,
// BULLET1.BBS, BULLET1.CLR, ... BULLET20.CLR, TEMP.BBS, TEMP.CLR, TFILE, HEADER.
const std::vector<std::string>& BoardNames();

// True for a name the program writes, in any letter case: KESMOR.DAT, BULLETIN.BBS, BULLETIN.CLR,
// BULLET1.BBS to BULLET20.CLR, TEMP.BBS, TEMP.CLR, TFILE and HEADER. No unit touches any other
// name (KESMOR.CFG is only read).
bool IsBoardFileName(std::string_view name);

}  // namespace kesmor

#endif  // KESMOR_BASE_BOARD_NAMES_H_
