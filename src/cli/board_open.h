// A subcommand's opening of the board directory and its one listing, each failure told in a line.
#ifndef KESMOR_CLI_BOARD_OPEN_H_
#define KESMOR_CLI_BOARD_OPEN_H_

#include "board/board_scan.h"
#include "board/bulletin_table.h"
#include "board/configuration.h"
#include "cli/subcommand.h"
#include "store/dos_text_file.h"
#include "store/file_system.h"

namespace kesmor {

// Opens the board directory the context names (OpenBoardDirectory, every component checked by the
// protected-symlinks rule, the owner's rights taken at the open). A directory that cannot be
// opened gets one line on the context's error stream naming it and what is wrong (it does not
// exist, is not a directory, or the system's reason), and exit_status::kNoBoard is given; a symlink
// refused on the way is named, with the refusal's status. 0 when it is open in `board`.
int OpenBoard(const SubcommandContext& context, BoardDirectory* board);

// Reads the scan of the board directory (BoardScan::Read). A listing that fails gets one line on
// the context's error stream naming the directory (ListingFailed); the DOS error number is given, 0
// otherwise.
int ScanBoard(const SubcommandContext& context, const BoardDirectory& board, BoardScan& scan);

// Says that the listing of the board directory failed with the errno value `error`, and gives the
// DOS error number to end with.
int ListingFailed(const SubcommandContext& context, const BoardDirectory& board, int error);

}  // namespace kesmor

#endif  // KESMOR_CLI_BOARD_OPEN_H_
