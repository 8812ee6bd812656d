// The operator's settings from KESMOR.CFG, read once at start-up and never changed.
#ifndef KESMOR_BOARD_CONFIGURATION_H_
#define KESMOR_BOARD_CONFIGURATION_H_

#include <optional>
#include <string>

#include "base/board_names.h"
#include "store/dos_text_file.h"

namespace kesmor {

inline constexpr std::size_t kMenuTitleLength = 30;
inline constexpr std::size_t kSettingLength = 255;
inline constexpr int kSettingLines = 5;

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

// A line feed in one of KESMOR.CFG's five lines as ReadConfiguration reads them: only CR ends a
// line (an LF right after it belongs to that end), so an LF alone is a byte of the line, which
// runs on over it to the next CR. `line` is the first of the five that holds one; `to_the_end`
// tells that no CR follows it before the data ends (byte 26 or the end of the file), so that the
// rest of the file is that one line.
struct LineFeedInSettings {
  int line = 0;
  bool to_the_end = false;
};

// Reads the open KESMOR.CFG as ReadConfiguration does, however long its lines. Gives 0 or the
// errno value; `found` holds the first line feed of the five lines, nothing when they hold none.
int FindLineFeedInSettings(FileSystem& files, int fd, std::optional<LineFeedInSettings>* found);

}  // namespace kesmor

#endif  // KESMOR_BOARD_CONFIGURATION_H_
