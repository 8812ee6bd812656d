// `kesmor history`: the board's history entries, newest first, as lines or as JSON.
#ifndef KESMOR_CLI_BOARD_HISTORY_COMMAND_H_
#define KESMOR_CLI_BOARD_HISTORY_COMMAND_H_

#include "cli/subcommand.h"

namespace kesmor {

// `history`: the board's history entries, newest first, one line each (number, time, user, what
// it was, the slots it touched, the bytes it keeps, and what undid it or what it undoes), or with
// `json` one JSON object. An entry the program does not trust is listed as refused, naming its
// file. Changes nothing and takes no lock. Gives the subcommand's status.
int ShowHistory(const SubcommandContext& context, bool json);

}  // namespace kesmor

#endif  // KESMOR_CLI_BOARD_HISTORY_COMMAND_H_
