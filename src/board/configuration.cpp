// KESMOR.CFG read line by line into the operator's settings.
#include "board/configuration.h"

#include "base/program_end.h"

namespace kesmor {

Configuration ReadConfiguration(const BoardDirectory& board) {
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

}  // namespace kesmor
