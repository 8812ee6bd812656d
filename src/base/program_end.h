// How the program ends: the thrown end, the runtime error report, the break, the one boundary.
#ifndef KESMOR_BASE_PROGRAM_END_H_
#define KESMOR_BASE_PROGRAM_END_H_

#include <cstdint>
#include <functional>
#include <string>

#include "base/failure_places.h"

namespace kesmor {

// Thrown to end the program at once (the runtime error report, the keyboard break, the window
// stack's error stop). The entry point restores the terminal, writes `report` to the standard
// output and exits with `status`. Work in progress is put back by the destructors on the way out.
struct ProgramEnd {
  int status = 0;
  std::string report;
  bool runtime_error = false;  // ended through FatalError
};

// Writes the report to the standard output, all of it, however many signals interrupt it.
void WriteReport(const ProgramEnd& end);

// "Runtime error 005 at 0130:0201." and CR LF.
std::string RuntimeErrorReport(int error, FailurePlace place);

// Ends the program with the runtime error report and the error number as exit status.
[[noreturn]] void FatalError(int error, FailurePlace place);

// Does nothing for error 0; any other error number ends the program through FatalError.
inline void CheckIo(int error, FailurePlace place) {
  if (error != 0) FatalError(error, place);
}

// The error number of a failure nobody foresaw (an exception other than ProgramEnd): the DOS
// general failure.
inline constexpr int kUnexpectedFailure = 162;

// The program's one error boundary, which main, the full-screen program and the subcommands all
// end through: runs `work` and gives the end it returns or throws. Any other exception becomes
// the runtime error report of an unexpected failure (kUnexpectedFailure at 0100:0000) and a line
// naming it; nothing escapes. A thrown end always has a report; one `work` returns has whatever it
// gave.
ProgramEnd EndOf(const std::function<ProgramEnd()>& work) noexcept;

// Ends the program as the keyboard break does: "^C", a line end, exit status 255.
[[noreturn]] void KeyboardBreak();

}  // namespace kesmor

#endif  // KESMOR_BASE_PROGRAM_END_H_
