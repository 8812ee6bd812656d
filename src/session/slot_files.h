#ifndef KESMOR_SESSION_SLOT_FILES_H_
#define KESMOR_SESSION_SLOT_FILES_H_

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

// Before the work files are first used: sets aside (CommandProcessor::SetAside) any TEMP.BBS, and
// TEMP.CLR while AnsiFiles is on, left from before, so that it never passes for a parked file.
void SetAsideParkedFiles(BoardSession& session);

// True when slot n is in use, or is free but still has a bulletin file (its plain file, or its
// ANSI file while AnsiFiles is on), as Add leaves it after an empty description. Such files travel
// with their slot, so that no move ever copies a bulletin over them.
bool HoldsFiles(const BoardSession& session, int n);

// Moves the files from one place to another: copies the plain file, copies the ANSI file, then
// deletes the plain file and deletes the ANSI file. The ANSI commands run only while AnsiFiles is
// on. The commands go through the command processor as one sequence, so each copy is a rename
// (CommandProcessor::RunSequence); a missing source does nothing.
void MoveFilesCopiesFirst(BoardSession& session, const BulletinFiles& from,
                          const BulletinFiles& to);

// Moves the files one kind at a time: copies and deletes the plain file, then copies and deletes
// the ANSI file (only while AnsiFiles is on).
void MoveFilesKindByKind(BoardSession& session, const BulletinFiles& from, const BulletinFiles& to);

// Slot `to` takes slot `from`'s description, and its files (MoveFilesKindByKind) when it holds any.
void ShiftSlot(BoardSession& session, int from, int to);

}  // namespace kesmor

#endif  // KESMOR_SESSION_SLOT_FILES_H_
