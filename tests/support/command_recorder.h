/*
 * Keeps a running list of executed commands that a test can read at any point or empty between
 * steps.
 */
#ifndef KESMOR_TESTS_SUPPORT_COMMAND_RECORDER_H_
#define KESMOR_TESTS_SUPPORT_COMMAND_RECORDER_H_

#include <string>
#include <vector>

#include "store/command_processor.h"

namespace kesmor::testing {

// Records the command lines a processor runs, in order, with their outcomes.
class CommandRecorder : public CommandObserver {
 public:
  void CommandRun(const Command& command, CommandOutcome outcome) override {
    texts_.push_back(command.text);
    outcomes_.push_back(outcome);
  }
  const std::vector<std::string>& texts() const { return texts_; }
  const std::vector<CommandOutcome>& outcomes() const { return outcomes_; }
  void Clear() {
    texts_.clear();
    outcomes_.clear();
  }

 private:
  // Index k in both vectors belongs to the same run, so they must grow and be cleared together.
  std::vector<std::string> texts_;
  std::vector<CommandOutcome> outcomes_;
};

}  // namespace kesmor::testing

#endif  // KESMOR_TESTS_SUPPORT_COMMAND_RECORDER_H_
