#ifndef KESMOR_TESTS_SUPPORT_STEP_RECORDER_H_
#define KESMOR_TESTS_SUPPORT_STEP_RECORDER_H_

#include <cstdint>
#include <functional>
#include <vector>

#include "store/board_work.h"

namespace kesmor::testing {

// Records the outcome of every step of file work that ran, in order, as the progress observer
// hears them, and passes everything on to `next` (the screen's progress line) when there is one.
// `after_step`, when set, is called after each step is recorded.
class StepRecorder : public ProgressObserver {
 public:
  explicit StepRecorder(ProgressObserver* next = nullptr) : next_(next) {}

  void FileWorkAdvanced(const FileWork& work, std::uint64_t done, std::uint64_t total) override {
    if (next_ != nullptr) next_->FileWorkAdvanced(work, done, total);
  }
  void FileWorkEnded(const FileWork& work, WorkOutcome outcome) override {
    if (next_ != nullptr) next_->FileWorkEnded(work, outcome);
    outcomes_.push_back(outcome);
    if (after_step) after_step();
  }

  const std::vector<WorkOutcome>& outcomes() const { return outcomes_; }
  void Clear() { outcomes_.clear(); }

  std::function<void()> after_step;

 private:
  ProgressObserver* next_;
  std::vector<WorkOutcome> outcomes_;
};

}  // namespace kesmor::testing

#endif  // KESMOR_TESTS_SUPPORT_STEP_RECORDER_H_
