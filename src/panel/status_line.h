// The status line where the operations ask: prompts, answers, and the yes or no.
#ifndef KESMOR_PANEL_STATUS_LINE_H_
#define KESMOR_PANEL_STATUS_LINE_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kesmor {

class Console;

// The row where every operation asks its questions.
inline constexpr int kStatusLine = 18;
// The longest answer kept from the status line.
inline constexpr std::size_t kInputLineLength = 255;

// Writes a prompt at column 1 of the status line, then a line end.
void WritePrompt(Console& console, std::string_view prompt);
// Blanks the status line: 80 spaces from column 1, then a line end.
void BlankStatusLine(Console& console);

// A question of the status line: its prompt, and the column where the answer's field starts.
struct Question {
  std::string_view prompt;
  int column;
};

// Writes the prompt on the status line, reads a line at the field, blanks the status line and
// gives the line (at most kInputLineLength bytes).
std::string ReadAnswer(Console& console, const Question& question);

// Reads keys without echo until y, Y, n or N comes (the two codes of an extended key count as two
// keys) and gives that key; every other key is ignored without a sound.
uint8_t ReadYesOrNo(Console& console);

}  // namespace kesmor

#endif  // KESMOR_PANEL_STATUS_LINE_H_
