// A slot's files: where they are, whether a slot holds any, and their moves and exchanges.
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

// Exchanges slots a and b, descriptions and files. When both slots hold files (HoldsFiles), each
// pair of files is exchanged in one step (BoardWork::Exchange), so that no name is ever free; a
// pair that cannot be is moved through its work file, as below. Otherwise slot a's files are
// parked in the work files, slot b's move into slot a, and the parked files go to slot b; each of
// these three moves runs only when its slot holds files, so a free slot without files costs no
// file work. With a and b the same slot, its files go to the work files and back. Work files left
// from before are set aside first (KeepParkedFiles). The moves go through the board work
// (BoardWork::MoveFile); the caller's operation unit decides what a failure puts back.
void ExchangeSlots(BoardSession& session, int a, int b);

}  // namespace kesmor

#endif  // KESMOR_BOARD_SLOT_FILES_H_
