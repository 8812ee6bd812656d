#ifndef KESMOR_TESTS_SUPPORT_ADD_IN_TMUX_H_
#define KESMOR_TESTS_SUPPORT_ADD_IN_TMUX_H_

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "support/tmux_session.h"

namespace kesmor::testing {

// What an operator types at the questions of an add or an insert. Without `ansi_file` the
// program must not ask for one (AnsiFiles off), or it is left waiting at that question.
struct AddAnswers {
  std::string number;
  std::string description;
  std::string plain_file;
  std::optional<std::string> ansi_file;
};

// Sends `key` (the command), then waits for each question in turn and types its answer and
// Enter. Fails, with the screen, at the first question that does not come up.
::testing::AssertionResult AnswerAddQuestions(TmuxSession& session, std::string_view key,
                                              const AddAnswers& answers);

}  // namespace kesmor::testing

#endif  // KESMOR_TESTS_SUPPORT_ADD_IN_TMUX_H_
