// The status line's prompts written, its blanking, its answers and the yes or no read.
#include "panel/status_line.h"

#include "platform/console.h"

namespace kesmor {

void WritePrompt(Console& console, std::string_view prompt) {
  console.GotoXY(1, kStatusLine);
  console.WriteLine(prompt);
}

void BlankStatusLine(Console& console) {
  console.GotoXY(1, kStatusLine);
  console.WriteLine(std::string(80, ' '));
}

std::string ReadAnswer(Console& console, const Question& question) {
  WritePrompt(console, question.prompt);
  console.GotoXY(question.column, kStatusLine);
  // What is typed past 255 bytes is dropped without notice.
  std::string line = console.ReadLine().substr(0, kInputLineLength);
  BlankStatusLine(console);
  return line;
}

uint8_t ReadYesOrNo(Console& console) {
  // Waits without a time limit, and returns the key in the case typed, so callers must accept both
  // 'y' and 'Y'.
  for (;;) {
    uint8_t key = console.ReadKey();
    if (key == 'y' || key == 'Y' || key == 'n' || key == 'N') return key;
  }
}

}  // namespace kesmor
