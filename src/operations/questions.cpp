/*
 * Puts number questions on the status line and switches the cursor between its initial and hidden
 * shapes.
 */
#include "operations/questions.h"

#include "input/read_number.h"
#include "operations/program.h"
#include "screen/direct_video.h"

namespace kesmor {

int AskNumber(Program& program, const Question& question) {
  // The prompt is left standing, so callers run BlankStatusLine before asking again.
  WritePrompt(program.console, question.prompt);
  return ReadNumber(program.console, question.column, kStatusLine);
}

void ShowCursor(Program& program) {
  SetCursorShape(program.screen, program.screen.video.initial_cursor_shape);
}

void HideCursor(Program& program) { SetCursorShape(program.screen, kHiddenCursorShape); }

}  // namespace kesmor
