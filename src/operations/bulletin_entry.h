#ifndef KESMOR_OPERATIONS_BULLETIN_ENTRY_H_
#define KESMOR_OPERATIONS_BULLETIN_ENTRY_H_

#include "board/board_session.h"
#include "board/bulletin_install.h"

namespace kesmor {

struct Program;
struct Question;

// The entry operations' shared questions.

// Shows the cursor, asks "Enter the bulletin number:" and gives the number read. The status line
// still shows the prompt and the answer.
int ReadSlotNumber(Program& program);

// Asks for a new bulletin as Add and Insert do: the description, the plain file name (each of the
// two asks it at its own column) and, with ANSI files on, the ANSI file name, which is the plain
// one when left empty (and stays empty while ANSI files are off).
NewBulletin AskNewBulletin(Program& program, const Question& plain_file);

}  // namespace kesmor

#endif  // KESMOR_OPERATIONS_BULLETIN_ENTRY_H_
