// The board directory opened and listed for a subcommand, and the line for each failure.
#include "cli/board_open.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "base/printable_name.h"
#include "base/program_end.h"
#include "board/board_opening.h"
#include "cli/subcommand_output.h"

namespace kesmor {

// The order of the tests matters, since one opening can carry several of these results. Only the
// path where the directory is open and the owner's rights are taken gives 0, and callers return
// any other value as the status.
int OpenBoard(const SubcommandContext& context, BoardDirectory* board) {
  const DirectoryOpening opening =
      OpenBoardDirectory(context.directory, board, OwnersRights::kAtOpen, context.files);
  // This value is already a DOS error number, so it is reported and returned as it is, without
  // DosErrorFromErrno.
  if (opening.gone != 0) {
    WriteRuntimeReport(context, RuntimeErrorReport(opening.gone, kBoardGonePlace));
    return opening.gone;
  }
  if (opening.error == 0) {
    // The directory did open here, so failing to take the rights gives the error's own number and
    // not kNoBoard.
    if (opening.rights_error == 0) return 0;
    Say(context, "cannot take the rights of the owner of the board directory " +
                     PrintableName(board->shown_path().string()) + ": " +
                     std::strerror(opening.rights_error));
    return DosErrorFromErrno(opening.rights_error);
  }
  // Asked before the errno wordings below, which would otherwise describe the refusal as a plain
  // failure to open and give kNoBoard.
  if (!opening.refused_link.empty()) {
    Say(context, "the board directory " + PrintableName(board->shown_path().string()) +
                     " is reached through " + PrintableName(opening.refused_link.string()) +
                     ", a symlink another user made in a directory others may write: not followed");
    return exit_status::kRefused;
  }
  const std::string shown = PrintableName(board->shown_path().string());
  if (opening.error == ENOENT) {
    Say(context, "the board directory " + shown + " does not exist");
  } else if (opening.error == ENOTDIR) {
    Say(context, "the board directory " + shown + " is not a directory");
  } else {
    Say(context, "cannot open the board directory " + shown + ": " + std::strerror(opening.error));
  }
  // The three wordings share one status: a script learns that there is no board to use, and the
  // line tells why.
  return exit_status::kNoBoard;
}

// The scan may be used only after 0.
int ScanBoard(const SubcommandContext& context, const BoardDirectory& board, BoardScan& scan) {
  const int error = scan.Read(board);
  if (error == 0) return 0;
  return ListingFailed(context, board, error);
}

// Apart from ScanBoard so that the check, whose listing error comes from LookOverBoard, ends with
// the same line and number.
int ListingFailed(const SubcommandContext& context, const BoardDirectory& board, int error) {
  WriteAll(context.err, "kesmor: cannot list the board directory " +
                            PrintableName(board.shown_path().string()) + ": " +
                            std::strerror(error) + "\n");
  return DosErrorFromErrno(error);
}

}  // namespace kesmor
