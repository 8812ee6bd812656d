#ifndef KESMOR_TESTS_SUPPORT_ENTRY_BOARD_H_
#define KESMOR_TESTS_SUPPORT_ENTRY_BOARD_H_

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/headless.h"
#include "support/step_recorder.h"

namespace kesmor::testing {

// A program on a board in a temporary directory, started as far as the command loop: the board
// loaded as start-up loads it (configuration, KESMOR.DAT, slot lines, frame), the cursor hidden.
// Operations are then called directly; the outcome of every step of file work is recorded.
class EntryBoard : public TempBoard {
 public:
  // `descriptions` fill slots 1, 2, ...; the rest are free. Each taken slot n gets the files
  // BULLETn.BBS ("plain n\r\n") and, with ANSI files on, BULLETn.CLR ("ansi n\r\n").
  EntryBoard(bool ansi_files, const std::vector<std::string>& descriptions);

  Program& program() { return *program_; }
  WatchedKeyboard& keyboard() { return platform_.keyboard; }
  ScreenMemory& screen() { return platform_.screen; }
  EventLog& log() { return platform_.log; }
  // The outcome of each step of file work run, in order.
  const std::vector<WorkOutcome>& outcomes() const { return recorder_.outcomes(); }
  // Called after each step's outcome is recorded.
  void AfterEachStep(std::function<void()> call) { recorder_.after_step = std::move(call); }

  // The screen text from (column, row) on, `length` cells.
  std::string TextAt(int column, int row, int length) const;
  // The cursor column when the first key was read with the status line showing `prompt` at its
  // start; -1 when it never did.
  int FieldColumn(std::string_view prompt) const;
  // True when the refusal tone sounded exactly once and nothing else was heard.
  bool ToneSoundedOnce();

 private:
  HeadlessPlatform platform_;
  StepRecorder recorder_;
  std::unique_ptr<Program> program_;
};

// The header lines as they stand in front of a bulletin, CR LF included.
inline constexpr std::string_view kPlainHeader = "\x0c\r\n";
inline constexpr std::string_view kAnsiHeader = "\x1b[2J\x1b[1;1f\x1b[0;37;40m\r\n";

}  // namespace kesmor::testing

#endif  // KESMOR_TESTS_SUPPORT_ENTRY_BOARD_H_
