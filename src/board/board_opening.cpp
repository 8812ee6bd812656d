// The board directory opened for either front end, the owner's rights taken when asked.
#include "board/board_opening.h"

#include "store/dos_errors.h"

namespace kesmor {

DirectoryOpening OpenBoardDirectory(const std::filesystem::path& directory, BoardDirectory* board,
                                    OwnersRights rights, FileSystem* files) {
  DirectoryOpening opening;
  opening.error = BoardDirectory::Open(directory, board, &opening.refused_link);
  // The working directory removed while the shell stood in it is no path, whatever the open met.
  if (directory.empty()) {
    if (const int gone = board->GoneError(); gone == kDosPathNotFound) {
      opening.gone = gone;
      return opening;
    }
  }
  if (opening.error != 0) return opening;
  if (files != nullptr) board->set_files(*files);
  if (rights == OwnersRights::kAtOpen) opening.rights_error = board->TakeOwnersRights();
  return opening;
}

}  // namespace kesmor
