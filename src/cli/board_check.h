#ifndef KESMOR_CLI_BOARD_CHECK_H_
#define KESMOR_CLI_BOARD_CHECK_H_

#include "cli/subcommand.h"

namespace kesmor {

// `kesmor check`: looks the board over and reports what is wrong on `out`, one finding a line,
// names escaped (PrintableName). It only reads: it changes nothing, runs no recovery and takes no
// lock, so a unit running at that moment shows as unfinished. Findings, in this order:
//   no KESMOR.CFG | no KESMOR.DAT
//   KESMOR.CFG cannot be read (error N) | KESMOR.DAT cannot be read (error N)
//   KESMOR.DAT is not twenty lines of 30 characters, each ending CR LF: <what is wrong first>
//   <entry> is a <kind>, not a regular file      (a board name: symlink, directory, named pipe,
//                                                 socket, character device, block device)
//   case twins: <entry>, <entry>[, ...]           (entries of one board name, in byte order)
//   slot N: in use, but there is no BULLETN.BBS   (and .CLR with ANSI files on)
//   slot N: free, but BULLETN.BBS is there        (and .CLR; the entry's own name)
//   an unfinished unit's journal: <entry>
//   a file left by an unfinished unit: <entry>    (the program's hidden new and kept files)
//   .KESMOR.kesmor-lock is not the program's lock file: <why>   (LockFileFaultOf: it is a
//                                                 <kind>, a second name, another user's, or
//                                                 open to users who may not write the board)
// A KESMOR.CFG that is missing, unreadable or not a regular file counts ANSI files off; without a
// KESMOR.DAT that is a readable regular file no slot is checked. Gives kOk when there is nothing to
// report, kFindings when there is; a directory that cannot be listed gives one line on `err` and
// the DOS error number.
int CheckBoard(const SubcommandContext& context);

}  // namespace kesmor

#endif  // KESMOR_CLI_BOARD_CHECK_H_
