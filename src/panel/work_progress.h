// A long step of file work shown on the status line while it runs.
#ifndef KESMOR_PANEL_WORK_PROGRESS_H_
#define KESMOR_PANEL_WORK_PROGRESS_H_

#include <cstdint>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/display.h"
#include "platform/keyboard.h"
#include "platform/screen_memory.h"
#include "store/board_work.h"

namespace kesmor {

// Shows on the status line what a long step of file work is doing and how far it is, "Copying
// NEW.TXT to BULLET5.BBS: 45%", once its data has taken kShowAfter milliseconds, redrawn at most
// every kRedrawEvery. When the step ends the status line's cells are put back as they were, so fast
// work never changes the screen. It writes cells and presents, and at every step takes in the keys
// typed meanwhile (TakeTypedKeys): they wait for the next question, but those typed while the
// terminal was too small for the screen are dropped as they come. It moves no cursor.
class WorkProgress : public ProgressObserver {
 public:
  static constexpr std::int64_t kShowAfter = 500;
  static constexpr std::int64_t kRedrawEvery = 250;

  // `row` is the status line's row on the screen.
  WorkProgress(ScreenMemory& screen, Display& display, Keyboard& keyboard, Clock& clock, int row)
      : screen_(screen), display_(display), keyboard_(keyboard), clock_(clock), row_(row) {}

  void FileWorkAdvanced(const FileWork& work, std::uint64_t done, std::uint64_t total) override;
  void FileWorkEnded(const FileWork& work, WorkOutcome outcome) override;

 private:
  ScreenMemory& screen_;
  Display& display_;
  Keyboard& keyboard_;
  Clock& clock_;
  int row_;
  bool running_ = false;
  std::int64_t started_ = 0;
  std::int64_t drawn_ = 0;
  // The status line's characters and attributes while the progress covers them.
  std::vector<std::uint8_t> saved_;
};

// "Copying <sources joined by +> to <target>: <percent>%".
std::string ProgressText(const FileWork& work, std::uint64_t done, std::uint64_t total);

}  // namespace kesmor

#endif  // KESMOR_PANEL_WORK_PROGRESS_H_
