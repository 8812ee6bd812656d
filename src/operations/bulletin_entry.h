#ifndef KESMOR_OPERATIONS_BULLETIN_ENTRY_H_
#define KESMOR_OPERATIONS_BULLETIN_ENTRY_H_

#include <string>
#include <string_view>

namespace kesmor {

struct Program;

// The entry operations' prompts, columns and answer steps.
inline constexpr std::string_view kNumberPrompt = "Enter the bulletin number:";
inline constexpr int kNumberColumn = 28;

// Shows the cursor, asks "Enter the bulletin number:" and reads the number into CurrentSlot, which
// it gives. The status line still shows the prompt and the answer.
int ReadSlotNumber(Program& program);

// Asks for a new bulletin as Add and Insert do: the description (which it gives), the plain file
// name read at `plain_column` into InputLine and, with ANSI files on, the ANSI file name into
// AnsiInputLine, which takes the plain name when left empty.
std::string AskNewBulletin(Program& program, int plain_column);

// True for a slot number of the board, 1 to 20.
bool IsSlotNumber(int n);

// Stores a new bulletin's description in slot n: its first 30 bytes padded with spaces, or the
// free slot's dots when it is empty.
void StoreNewDescription(Program& program, int n, std::string_view description);

// True when each name the bulletin is installed from is a readable file: the plain file, and the
// ANSI file when ANSI files are on and it is not the plain file's very name.
bool InstallSourcesReadable(const Program& program, std::string_view plain, std::string_view ansi);

// Copies the plain file (and with ANSI files on the ANSI file) in as slot n's bulletin files and
// puts the header lines in front: both when the two names are the same text, the plain one only
// otherwise.
void InstallBulletin(Program& program, int n, std::string_view plain, std::string_view ansi);

}  // namespace kesmor

#endif  // KESMOR_OPERATIONS_BULLETIN_ENTRY_H_
