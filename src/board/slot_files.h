#ifndef KESMOR_BOARD_SLOT_FILES_H_
#define KESMOR_BOARD_SLOT_FILES_H_

#include <string>

namespace kesmor {

struct BoardSession;

// The two files of one place on the board: a slot's BULLET<n>.BBS and BULLET<n>.CLR, or the work
// files TEMP.BBS and TEMP.CLR that hold a bulletin while others move.
struct BulletinFiles {
  std::string plain;
  std::string ansi;
};

BulletinFiles SlotFiles(int n);
BulletinFiles ParkedFiles();

// Before the work files are first used: sets aside (BoardWork::KeepAndReturn) any TEMP.BBS, and
// TEMP.CLR while AnsiFiles is on, left from before, so that it never passes for a parked file.
void KeepParkedFiles(BoardSession& session);

// True when slot n is in use, or is free but still has a bulletin file (its plain file, or its
// ANSI file while AnsiFiles is on), as Add leaves it after an empty description. Such files travel
// with their slot, so that no move ever copies a bulletin over them.
bool HoldsFiles(const BoardSession& session, int n);

// Moves the files from one place to another (BoardWork::MoveFile): the plain file, then, while
// AnsiFiles is on, the ANSI file. A missing file does nothing.
void MoveFiles(BoardSession& session, const BulletinFiles& from, const BulletinFiles& to);

// Slot `to` takes slot `from`'s description, and its files (MoveFiles) when it holds any.
void ShiftSlot(BoardSession& session, int from, int to);

}  // namespace kesmor

#endif  // KESMOR_BOARD_SLOT_FILES_H_
