// KESMOR.CFG read line by line into the operator's settings, and a line feed that reading runs a
// line on over.
#include "board/configuration.h"

#include <vector>

#include "base/program_end.h"

namespace kesmor {

// Takes the settings from KESMOR.CFG by position alone, so the order of the reads is the file's
// format. FindLineFeedInSettings walks the same five lines as raw bytes from an open descriptor,
// to find a line feed that the line reader would keep as part of a setting.
Configuration ReadConfiguration(const BoardDirectory& board) {
  // One y in either case anywhere in the line turns the setting on, so "MAYBE" counts as yes; an
  // empty line is no.
  auto has_yes = [](const std::string& text) {
    return text.find_first_of("yY") != std::string::npos;
  };
  Configuration config;
  DosTextFile file;
  CheckIo(file.OpenRead(board, kConfigurationFileName), Place(part::kConfiguration, step::kOpen));
  std::string line;
  CheckIo(file.ReadLine(kSettingLength, &line),
          PlaceSeries(part::kConfiguration, step::kRead).at(1));
  config.ansi_files = has_yes(line);
  CheckIo(file.ReadLine(kSettingLength, &line),
          PlaceSeries(part::kConfiguration, step::kRead).at(2));
  config.framed_menu = has_yes(line);
  CheckIo(file.ReadLine(kMenuTitleLength, &config.menu_title),
          PlaceSeries(part::kConfiguration, step::kRead).at(3));
  CheckIo(file.ReadLine(kSettingLength, &config.frame_color),
          PlaceSeries(part::kConfiguration, step::kRead).at(4));
  CheckIo(file.ReadLine(kSettingLength, &config.panel_color),
          PlaceSeries(part::kConfiguration, step::kRead).at(5));
  CheckIo(file.Close(), Place(part::kConfiguration, step::kClose));
  config.menu_title.resize(kMenuTitleLength, ' ');
  return config;
}

int FindLineFeedInSettings(FileSystem& files, int fd, std::optional<LineFeedInSettings>* found) {
  std::vector<char> block(DosTextFile::kReadBlock);
  int line = 1;
  // Kept across blocks, so a CR at the end of one read and its LF at the start of the next still
  // make one line end.
  bool after_cr = false;
  std::optional<LineFeedInSettings> line_feed;
  auto give = [&](bool to_the_end) {
    if (line_feed) line_feed->to_the_end = to_the_end;
    *found = line_feed;
    return 0;
  };
  for (;;) {
    std::size_t got = 0;
    if (int error = files.Read(fd, block.data(), block.size(), &got)) return error;
    if (got == 0) return give(true);
    for (std::size_t i = 0; i < got; ++i) {
      const char c = block[i];
      if (after_cr) {
        after_cr = false;
        if (c == '\n') continue;
      }
      // Byte 26 ends the data.
      if (c == '\x1a') return give(true);
      // The count goes up only while no line feed has been found; the fifth CR takes it from 5 to
      // 6 and ends the search.
      if (c == '\r') {
        // The line that holds the line feed ends here; or the fifth line does, without one.
        if (line_feed || ++line > kSettingLines) return give(false);
        after_cr = true;
      } else if (c == '\n' && !line_feed) {
        // The search goes on after this, since only a later CR, byte 26 or the end of the file
        // settles to_the_end.
        line_feed = LineFeedInSettings{line, false};
      }
    }
  }
}

}  // namespace kesmor
