#ifndef KESMOR_OPERATIONS_QUESTIONS_H_
#define KESMOR_OPERATIONS_QUESTIONS_H_

#include "panel/status_line.h"

namespace kesmor {

struct Program;

// Every question the operations ask on the status line, and the column where its answer's field
// starts: as a rule two columns after the prompt's end. Three fields break the rule, one column
// off it: the ANSI file name of Add and Insert (no space after its colon), and the plain file
// names of Insert and Revise. They are where operators have always typed them and the screen is
// kept cell for cell, so they stay as they are.
namespace question {
inline constexpr Question kSlotNumber{"Enter the bulletin number:", 28};
inline constexpr Question kDescription{"Enter the bulletin option:", 28};
inline constexpr Question kAddPlainFile{"Enter NON ANSI bulletin file name:", 36};
inline constexpr Question kInsertPlainFile{"Enter NON ANSI bulletin file name:", 37};
inline constexpr Question kAnsiFile{"Enter ANSI bulletin file name, ENTER to use same file:", 55};
inline constexpr Question kReviseDescription{"Enter the bulletin option (ENTER to skip):", 44};
inline constexpr Question kRevisePlainFile{"Enter NON ANSI bulletin file name (ENTER to skip):",
                                           53};
inline constexpr Question kReviseAnsiFile{"Enter ANSI bulletin file name (ENTER to SKIP):", 48};
inline constexpr Question kFirstNumber{"Enter a bulletin number:", 26};
inline constexpr Question kSwapWith{"Swap with bulletin number:", 28};
inline constexpr Question kMoveTo{"Move to number:", 17};
// Answered with one key (ReadYesOrNo), so no field.
inline constexpr std::string_view kConfirmDelete = "Are you sure? Y/N";
}  // namespace question

// Writes the question's prompt and reads a number at its field (ReadNumber); the status line still
// shows both afterwards.
int AskNumber(Program& program, const Question& question);

// Shows the cursor (the operator's shape, InitialCursorShape) or hides it.
void ShowCursor(Program& program);
void HideCursor(Program& program);

}  // namespace kesmor

#endif  // KESMOR_OPERATIONS_QUESTIONS_H_
