// The opening of a board that both front ends make: bounds, directory, session, in that order.
#ifndef KESMOR_BOARD_BOARD_OPENING_H_
#define KESMOR_BOARD_BOARD_OPENING_H_

#include <filesystem>

#include "store/board_directory.h"
#include "store/file_system.h"

namespace kesmor {

// The opening of a board, the one both front ends make (the keys and every subcommand), in this
// order:
//   1. the history's bounds, read from KESMOR_HISTORY (ReadHistorySetting,
//      board/history_setting.h) before the board is touched;
//   2. the board directory (OpenBoardDirectory, below), the owner's rights taken once it is open
//      by a subcommand, which tells a failure in its own line;
//   3. the session, made with the bounds (BoardSession), and its start (BoardSession::StartWork):
//      the directory still there and the owner's rights, the lock, and the recovery of what a
//      stopped run left. The keys take the owner's rights only here, once the terminal is theirs,
//      so that a failure is met at start-up, on the screen.
// Each step gives back what it met; the front end tells it in its own way, on the screen or in a
// line on the error stream.

// What opening the board directory met.
struct DirectoryOpening {
  // 0, or the errno value of the failed open (ENOENT: not there, ENOTDIR: not a directory).
  int error = 0;
  // The symlink refused on the way (another user's, in a directory others may write): the
  // protected-symlinks rule, which the open keeps for every component of the path.
  std::filesystem::path refused_link;
  // kDosPathNotFound when the working directory was removed while the shell stood in it: the
  // board is no path, refused as the start's runtime error at kBoardGonePlace is; 0 otherwise.
  int gone = 0;
  // 0, or the errno value of the failure to take the owner's rights (the operator's stay).
  int rights_error = 0;
};

// When the opening takes the owner's rights (BoardDirectory::TakeOwnersRights).
enum class OwnersRights {
  kAtOpen,   // once the directory is open: a subcommand's
  kAtStart,  // left to BoardSession::StartWork: the keys'
};

// Opens the board directory `directory` into `board`: the one named, or with an empty path the
// working directory, opened as "." and never by its path. Once it is open the board's file calls
// go through `files` when one is given (a test's twin), and with OwnersRights::kAtOpen the owner's
// rights are taken. A step that fails ends the opening there.
DirectoryOpening OpenBoardDirectory(const std::filesystem::path& directory, BoardDirectory* board,
                                    OwnersRights rights, FileSystem* files = nullptr);

}  // namespace kesmor

#endif  // KESMOR_BOARD_BOARD_OPENING_H_
