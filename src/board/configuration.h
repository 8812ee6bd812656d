// The operator's settings from KESMOR.CFG, read once at start-up and never changed.
#ifndef KESMOR_BOARD_CONFIGURATION_H_
#define KESMOR_BOARD_CONFIGURATION_H_

#include <string>

#include "base/board_names.h"
#include "store/dos_text_file.h"

namespace kesmor {

inline constexpr std::size_t kMenuTitleLength = 30;
inline constexpr std::size_t kSettingLength = 255;

// The operator's settings from KESMOR.CFG, read once at start-up and never changed.
struct Configuration {
  bool ansi_files = false;
  bool framed_menu = false;
  std::string menu_title = std::string(kMenuTitleLength, ' ');  // always exactly 30 bytes
  std::string frame_color;                                      // at most 255 bytes, used verbatim
  std::string panel_color;                                      // at most 255 bytes, used verbatim
};

// Reads KESMOR.CFG from the board directory. Any content is accepted; a missing line reads as
// empty. A missing or unreadable file ends the program through FatalError (error 2 when missing).
Configuration ReadConfiguration(const BoardDirectory& board);

}  // namespace kesmor

#endif  // KESMOR_BOARD_CONFIGURATION_H_
