#ifndef KESMOR_OPERATIONS_BULLETIN_ENTRY_H_
#define KESMOR_OPERATIONS_BULLETIN_ENTRY_H_

#include <string>
#include <string_view>

namespace kesmor {

struct Program;
struct Question;

// The entry operations' shared steps.

// Shows the cursor, asks "Enter the bulletin number:" and gives the number read. The status line
// still shows the prompt and the answer.
int ReadSlotNumber(Program& program);

// A new bulletin as the operator gave it: its description and the names of its plain and ANSI
// files. The ANSI name is the plain one when left empty, and empty while ANSI files are off.
struct NewBulletin {
  std::string description;
  std::string plain;
  std::string ansi;
};

// Asks for a new bulletin as Add and Insert do: the description, the plain file name (each of the
// two asks it at its own column) and, with ANSI files on, the ANSI file name.
NewBulletin AskNewBulletin(Program& program, const Question& plain_file);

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
