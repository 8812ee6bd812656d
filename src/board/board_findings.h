// What is wrong on a board, as `check` finds it: each finding, and what clears it.
#ifndef KESMOR_BOARD_BOARD_FINDINGS_H_
#define KESMOR_BOARD_BOARD_FINDINGS_H_

#include <optional>
#include <string>
#include <vector>

#include "store/board_directory.h"
#include "store/lock_holder.h"

namespace kesmor {

// What is wrong on a board, as `check` finds it: the rules it applies, each finding with what
// clears it.

// One finding: its kind, the entry or board name it is about, the slot that file belongs to (0 for
// none), what is wrong and what clears it (a subcommand to run or what to do by hand).
struct Finding {
  std::string kind;
  std::string file;
  int slot = 0;  // 0: the finding is no slot's
  std::string text;
  std::string fix;
};

// What looking a board over found.
struct BoardLook {
  // 0, or the errno value of a listing of the board directory that failed: nothing is found then.
  int listing_error = 0;
  // Who holds the board's lock, when another program held it before or after the findings were
  // made: the board was being worked on.
  std::optional<LockHolder> worked_on;
  std::vector<Finding> findings;
};

// Looks the board over and gives what is wrong, names escaped (PrintableName; in UTF-8 with
// `utf8_names`, for JSON). It only reads: it changes nothing, runs no recovery and takes no lock.
// It looks at the lock before and after (LookAtLock): while another program holds it the kinds of
// finding a running command makes on its way and takes away by its end are left out (journal,
// leftover, missing-file, missing-bulletin, free-slot-files, stale-menu, unused-ansi-menu,
// history-lost-original, history-unnamed). A board that changed while it was read, no lock held
// either time (a command begun and ended in between), is read again, at most three times. A
// history manifest dropped since its listing, or still a second name of a journal in the board
// (ReadListedEntry), is no entry. After a stopped run (its journal or leftovers there, no program
// holding the board) the journal and leftover findings come first, and a finding that `recover`
// may clear offers no other fix. Findings, in this order:
//   no KESMOR.CFG | no KESMOR.DAT
//   KESMOR.CFG cannot be read (error N) | KESMOR.DAT cannot be read (error N)
//   KESMOR.CFG has LF line ends, so <how it is read>   (a line feed in one of its five lines,
//                                                 which runs that line on to the next CR or the
//                                                 end: LineFeedInSettings)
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
// Their kinds, in the same order: missing-file, unreadable, config-misread, data-file-misread,
// data-file-shape, not-regular, case-twins, missing-bulletin, free-slot-files, stale-menu,
// unused-ansi-menu, read-only, not-writable, journal, leftover, lock-file, history-directory,
// history-entry, history-lost-original, history-unnamed, history-other (a history that cannot be
// read: unreadable).
// The menus are compared only when KESMOR.CFG was read as its lines hold it, KESMOR.DAT was read
// and a save would keep the table. A KESMOR.CFG that is missing, unreadable, not a regular file or
// read otherwise than its lines (config-misread) counts ANSI files off; without a KESMOR.DAT that
// is a readable regular file no slot is checked.
BoardLook LookOverBoard(BoardDirectory& board, bool utf8_names);

}  // namespace kesmor

#endif  // KESMOR_BOARD_BOARD_FINDINGS_H_
