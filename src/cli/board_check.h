// `kesmor check`: what is wrong on the board, one line a finding or one JSON object.
#ifndef KESMOR_CLI_BOARD_CHECK_H_
#define KESMOR_CLI_BOARD_CHECK_H_

#include "cli/subcommand.h"

namespace kesmor {

// `kesmor check`: looks the board over (LookOverBoard, board/board_findings.h, which tells the
// findings and their order) and reports what is wrong on `out`, names escaped (PrintableName). It
// only reads: it changes nothing, runs no recovery and takes no lock. While another program holds
// the lock, a first line says the board is being worked on, naming the holder where the system can
// tell ("the board is being worked on by process N of user U: ...; run kesmor check again once it
// is done"). Each finding is one line, what is wrong, "; ", and what clears it: a subcommand to run
// or what to do by hand.
//
// With `json` the findings are one JSON object on `out`:
//   {"findings":[{"kind":K,"file":F,"slot":N|null,"text":T,"fix":X},...]}
// and while the board is worked on, first in it, "worked_on":{"pid":P|null,"user":U|null,"text":T,
// "fix":X}.
// F the entry or board name, N the slot the file belongs to, T the line's first part and X what
// clears it; names escaped in UTF-8. K is the finding's kind (Finding::kind).
//
// Gives kOk when there is nothing to report, kFindings when there is, kBoardBusy when there is
// nothing but that the board is worked on; a directory that cannot be listed gives one line on
// `err` and the DOS error number.
int CheckBoard(const SubcommandContext& context, bool json = false);

}  // namespace kesmor

#endif  // KESMOR_CLI_BOARD_CHECK_H_
