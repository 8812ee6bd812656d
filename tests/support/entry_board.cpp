/*
 * Builds a loaded board without entering the command loop, then answers questions about what
 * operations left behind. The constructor must write the configuration, table and bulletins before
 * LoadBoard runs, since loading takes them from the directory. The queries look only at what the
 * headless platform recorded: screen cells, key reads and sounds.
 */
#include "support/entry_board.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "board/configuration.h"
#include "screen/direct_video.h"
#include "screen/video.h"
#include "shell/startup.h"

namespace kesmor::testing {

EntryBoard::EntryBoard(bool ansi_files, const std::vector<std::string>& descriptions)
    : program_(std::make_unique<Program>(platform_.platform(), BoardDirectory(board_path()))) {
  WriteFile(kConfigurationFileName, std::string(ansi_files ? "Yes" : "No") +
                                        "\r\nNo\r\nTest board\r\n0;33;44;\r\n0;30;47;\r\n");
  WriteFile(kDataFileName, DataFileOf(descriptions));
  for (std::size_t i = 0; i < descriptions.size(); ++i) {
    const std::string n = std::to_string(i + 1);
    WriteFile("BULLET" + n + ".BBS", "plain " + n + "\r\n");
    if (ansi_files) WriteFile("BULLET" + n + ".CLR", "ansi " + n + "\r\n");
  }
  Program& program = *program_;
  DetectVideo(program.screen);
  LoadBoard(program);
  SetCursorShape(program.screen, kHiddenCursorShape);
  // Installed after loading, so nothing from start-up is recorded. The session is given the
  // address of recorder_, which is declared before program_ and so outlives it.
  recorder_ = StepRecorder(&program.progress);
  program.session.work.set_progress(&recorder_);
}

std::string EntryBoard::TextAt(int column, int row, int length) const {
  std::string text;
  for (int i = 0; i < length; ++i)
    text.push_back(static_cast<char>(platform_.screen.character(row, column + i)));
  return text;
}

int EntryBoard::FieldColumn(std::string_view prompt) const {
  for (const KeyReadView& probe : platform_.keyboard.reads()) {
    // Reads are searched in order, so a prompt shown again later still gives its first column.
    if (probe.status_line.starts_with(prompt)) return probe.cursor_column;
  }
  return -1;
}

bool EntryBoard::ToneSoundedOnce() {
  const std::vector<SoundEvent> tone = {{SoundEvent::Kind::kSound, 100, 0},
                                        {SoundEvent::Kind::kDelay, 150, 0},
                                        {SoundEvent::Kind::kNoSound, 0, 150}};
  // The whole log is compared, so one extra event makes this false.
  return platform_.log.events() == tone;
}

}  // namespace kesmor::testing
