#ifndef KESMOR_CLI_BOARD_CHECK_H_
#define KESMOR_CLI_BOARD_CHECK_H_

#include <string>

#include "cli/subcommand.h"
#include "store/board_directory.h"

namespace kesmor {

// `kesmor check`: looks the board over and reports what is wrong on `out`, names escaped
// (PrintableName). It only reads: it changes nothing, runs no recovery and takes no lock. It looks
// at the lock before and after (LookAtLock): while another program holds it, a first line says the
// board is being worked on, naming the holder where the system can tell ("the board is being
// worked on by process N of user U: ...; run kesmor check again once it is done"), and the kinds
// of finding a running command makes on its way and takes away by its end are left out (journal,
// leftover, missing-file, missing-bulletin, free-slot-files, stale-menu, unused-ansi-menu,
// history-lost-original, history-unnamed). A board that changed while it was read, no lock held
// either time (a command begun and ended in between), is read again, at most three times. A
// history manifest dropped since its listing, or still a second name of a journal in the board
// (ReadListedEntry), is no entry. Each finding is one line, what is wrong, "; ", and what clears
// it: a subcommand to run or what to do by hand. Findings, in this order:
//   no KESMOR.CFG | no KESMOR.DAT
//   KESMOR.CFG cannot be read (error N) | KESMOR.DAT cannot be read (error N)
//   KESMOR.DAT is not twenty lines of 30 characters, each ending CR LF: <what is wrong first>
//                                                 (a line feed or byte 26 in one of its twenty
//                                                 lines, which a save would misread, comes before
//                                                 any other fault, with what to mend by hand)
//   <entry> is a <kind>, not a regular file      (a board name: symlink, directory, named pipe,
//                                                 socket, character device, block device)
//   case twins: <entry>, <entry>[, ...]           (entries of one board name, in byte order)
//   slot N: in use, but there is no BULLETN.BBS   (and .CLR with ANSI files on)
//   slot N: free, but BULLETN.BBS is there        (and .CLR; the entry's own name)
//   <menu> is not what the menus of today's board would be   (BULLETIN.BBS, and BULLETIN.CLR
//                                                 with ANSI files on, against what `menus` would
//                                                 write; once either is there, a missing one too)
//   BULLETIN.CLR is there, but ANSI files are off in KESMOR.CFG
//   <entry> is read-only | <entry> is not writable by user U   (KESMOR.DAT, the menus `menus`
//                                                 writes and the files of used slots that the next
//                                                 command could not replace, as the store asks)
//   an unfinished unit's journal: <entry>
//   a file left by an unfinished unit: <entry>    (the program's hidden new and kept files)
//   .KESMOR.kesmor-lock is not the program's lock file: <why>   (LockFileFaultOf: it is a
//                                                 <kind>, a second name, another user's, or
//                                                 open to users who may not write the board)
//   .KESMOR.kesmor-history is not the program's history directory: <why>   (a symlink or other
//                                                 kind, another user's, or open to group or
//                                                 others' writes: nothing in it is looked at)
//   history entry N (<file>) <why>                (an entry undo would not act on, EntryTrust)
//   history entry N has lost the original of NAME it keeps: <file>
//   originals in the history that no entry names: <file>[, ...]
//   a file in the history that is not the program's: <file>   (nor an original its entry keeps)
// The menus are compared only when KESMOR.CFG and KESMOR.DAT were read and a save would keep the
// table. A KESMOR.CFG that is missing, unreadable or not a regular file counts ANSI files off;
// without a KESMOR.DAT that is a readable regular file no slot is checked.
//
// With `json` the findings are one JSON object on `out`:
//   {"findings":[{"kind":K,"file":F,"slot":N|null,"text":T,"fix":X},...]}
// and while the board is worked on, first in it, "worked_on":{"pid":P|null,"user":U|null,"text":T,
// "fix":X}.
// F the entry or board name, N the slot the file belongs to, T the line's first part and X what
// clears it; names escaped in UTF-8. K, in the order above: missing-file, unreadable,
// data-file-misread, data-file-shape, not-regular, case-twins, missing-bulletin, free-slot-files,
// stale-menu, unused-ansi-menu, read-only, not-writable, journal, leftover, lock-file,
// history-directory, history-entry, history-lost-original, history-unnamed, history-other (a
// history that cannot be read: unreadable).
//
// Gives kOk when there is nothing to report, kFindings when there is, kBoardBusy when there is
// nothing but that the board is worked on; a directory that cannot be listed gives one line on
// `err` and the DOS error number.
int CheckBoard(const SubcommandContext& context, bool json = false);

// For the subcommands that change the board: the one line that refuses the change when a save of
// KESMOR.DAT, read as the table's reading reads it, would lose descriptions (a line feed, which
// runs two lines together, or byte 26, which ends the data, in one of its twenty lines); empty
// when a save keeps every description or the file cannot be read (its reading reports that).
std::string DataFileMisreadRefusal(const BoardDirectory& board);

}  // namespace kesmor

#endif  // KESMOR_CLI_BOARD_CHECK_H_
