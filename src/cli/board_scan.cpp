/*
 * Opens the board directory for a subcommand and reads its listing, turning each failure into one
 * report on the error stream and a status to end with. OpenBoard comes first, since ScanBoard
 * reads through the BoardDirectory it fills. Both give 0 on success, so a caller can return any
 * other value as it is.
 */
#include "cli/board_scan.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "base/printable_name.h"
#include "base/program_end.h"
#include "cli/subcommand_output.h"

namespace kesmor {

int OpenBoard(const SubcommandContext& context, BoardDirectory* board) {
  std::filesystem::path refused;
  const int error = BoardDirectory::Open(context.directory, board, &refused);
  // Looked at before the result of Open, so a removed working directory gets the runtime error
  // report even where Open gave 0. Any other GoneError falls through to the checks below.
  if (context.directory.empty()) {
    // The working directory: one removed while the shell stood in it is no path, as at the start
    // of the full-screen program.
    if (const int gone = board->GoneError(); gone == kDosPathNotFound) {
      WriteRuntimeReport(context, RuntimeErrorReport(gone, kBoardGonePlace));
      return gone;
    }
  }
  if (error == 0) {
    board->set_files(*context.files);
    const int rights = board->TakeOwnersRights();
    if (rights == 0) return 0;
    Say(context, "cannot take the rights of the owner of the board directory " +
                     PrintableName(board->shown_path().string()) + ": " + std::strerror(rights));
    return DosErrorFromErrno(rights);
  }
  // Tested before the errno cases: a refused symlink ends with kRefused, whatever error came with
  // it.
  if (!refused.empty()) {
    Say(context, "the board directory " + PrintableName(board->shown_path().string()) +
                     " is reached through " + PrintableName(refused.string()) +
                     ", a symlink another user made in a directory others may write: not followed");
    return exit_status::kRefused;
  }
  const std::string shown = PrintableName(board->shown_path().string());
  // The errno picks only the wording; all three cases end with kNoBoard.
  if (error == ENOENT) {
    Say(context, "the board directory " + shown + " does not exist");
  } else if (error == ENOTDIR) {
    Say(context, "the board directory " + shown + " is not a directory");
  } else {
    Say(context, "cannot open the board directory " + shown + ": " + std::strerror(error));
  }
  return exit_status::kNoBoard;
}

int ScanBoard(const SubcommandContext& context, const BoardDirectory& board, BoardScan& scan) {
  const int error = scan.Read(board);
  if (error == 0) return 0;
  return ListingFailed(context, board, error);
}

// Takes a nonzero errno, and returns it as a DOS error number.
int ListingFailed(const SubcommandContext& context, const BoardDirectory& board, int error) {
  WriteAll(context.err, "kesmor: cannot list the board directory " +
                            PrintableName(board.shown_path().string()) + ": " +
                            std::strerror(error) + "\n");
  return DosErrorFromErrno(error);
}

}  // namespace kesmor
