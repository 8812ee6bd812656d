#ifndef KESMOR_TESTS_SUPPORT_ENTRY_BOARD_H_
#define KESMOR_TESTS_SUPPORT_ENTRY_BOARD_H_

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "support/command_recorder.h"
#include "support/headless.h"

namespace kesmor::testing {

// A program on a board in a temporary directory, started as far as the command loop: the board
// loaded as start-up loads it (configuration, KESMOR.DAT, slot lines, frame), the cursor hidden.
// Operations are then called directly; every command they run is recorded.
class EntryBoard : public TempBoard {
 public:
  // `descriptions` fill slots 1, 2, ...; the rest are free. Each taken slot n gets the files
  // BULLETn.BBS ("plain n\r\n") and, with ANSI files on, BULLETn.CLR ("ansi n\r\n").
  EntryBoard(bool ansi_files, const std::vector<std::string>& descriptions);

  Program& program() { return *program_; }
  WatchedKeyboard& keyboard() { return platform_.keyboard; }
  ScreenMemory& screen() { return platform_.screen; }
  EventLog& log() { return platform_.log; }
  const std::vector<std::string>& commands() const { return recorder_.texts(); }
  const std::vector<CommandOutcome>& outcomes() const { return recorder_.outcomes(); }

  // The screen text from (column, row) on, `length` cells.
  std::string TextAt(int column, int row, int length) const;
  // The cursor column when the first key was read with the status line showing `prompt` at its
  // start; -1 when it never did.
  int FieldColumn(std::string_view prompt) const;
  // True when the refusal tone sounded exactly once and nothing else was heard.
  bool ToneSoundedOnce();

 private:
  HeadlessPlatform platform_;
  CommandRecorder recorder_;
  std::unique_ptr<Program> program_;
};

// The header lines as they stand in front of a bulletin, CR LF included.
inline constexpr std::string_view kPlainHeader = "\x0c\r\n";
inline constexpr std::string_view kAnsiHeader = "\x1b[2J\x1b[1;1f\x1b[0;37;40m\r\n";

}  // namespace kesmor::testing

#endif  // KESMOR_TESTS_SUPPORT_ENTRY_BOARD_H_
