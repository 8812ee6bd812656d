/*
 * Plays the operator at the add or insert dialogue in a tmux pane, holding back each answer until
 * its question is on screen.
 */
#include "support/add_in_tmux.h"

#include <cstddef>

namespace kesmor::testing {

::testing::AssertionResult AnswerAddQuestions(TmuxSession& session, std::string_view key,
                                              const AddAnswers& answers) {
  struct Step {
    std::string_view question;
    std::string_view answer;
  };
  const Step steps[] = {
      {"Enter the bulletin number:", answers.number},
      {"Enter the bulletin option:", answers.description},
      {"Enter NON ANSI bulletin file name:", answers.plain_file},
      {"Enter ANSI bulletin file name, ENTER to use same file:",
       answers.ansi_file ? std::string_view(*answers.ansi_file) : std::string_view()}};
  // An ansi_file that is absent ends the loop after three questions; one holding an empty string
  // still makes four, and that last question gets a bare Enter.
  const std::size_t asked = answers.ansi_file ? 4 : 3;
  session.SendKey(key);
  for (std::size_t k = 0; k < asked; ++k) {
    const Step& step = steps[k];
    if (::testing::AssertionResult shown = session.WaitForText(step.question); !shown) {
      return shown << "\n" << session.Capture();
    }
    if (!step.answer.empty()) session.SendText(step.answer);
    session.SendKey("Enter");
  }
  return ::testing::AssertionSuccess();
}

}  // namespace kesmor::testing
