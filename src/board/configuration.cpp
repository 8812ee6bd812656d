#include "board/configuration.h"

#include "base/program_end.h"

namespace kesmor {

Configuration ReadConfiguration(const BoardDirectory& board) {
  auto place = [](uint16_t step) { return FailurePlace{part::kConfiguration, step}; };
  auto has_yes = [](const std::string& text) {
    return text.find_first_of("yY") != std::string::npos;
  };
  Configuration config;
  DosTextFile file;
  CheckIo(file.OpenRead(board, kConfigurationFileName), place(step::kOpen));
  std::string line;
  CheckIo(file.ReadLine(kSettingLength, &line), place(step::kRead | 1));
  config.ansi_files = has_yes(line);
  CheckIo(file.ReadLine(kSettingLength, &line), place(step::kRead | 2));
  config.framed_menu = has_yes(line);
  CheckIo(file.ReadLine(kMenuTitleLength, &config.menu_title), place(step::kRead | 3));
  CheckIo(file.ReadLine(kSettingLength, &config.frame_color), place(step::kRead | 4));
  CheckIo(file.ReadLine(kSettingLength, &config.panel_color), place(step::kRead | 5));
  CheckIo(file.Close(), place(step::kClose));
  config.menu_title.resize(kMenuTitleLength, ' ');
  return config;
}

}  // namespace kesmor
