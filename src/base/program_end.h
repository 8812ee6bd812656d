#ifndef KESMOR_BASE_PROGRAM_END_H_
#define KESMOR_BASE_PROGRAM_END_H_

#include <cstdint>
#include <string>

namespace kesmor {

// Where a failed file operation happened, reported as XXXX:XXXX in the runtime error report: the
// part of the program (see the README's table) and the step within it.
struct FailurePlace {
  uint16_t part = 0;
  uint16_t step = 0;
};

// The parts of FailurePlace, one for each part of the program that touches files.
namespace part {
inline constexpr uint16_t kStartup = 0x0110;
inline constexpr uint16_t kConfiguration = 0x0120;
inline constexpr uint16_t kDataFile = 0x0130;
inline constexpr uint16_t kJournal = 0x0140;   // a running unit's journal, commit and put-back
inline constexpr uint16_t kRecovery = 0x0150;  // finishing a unit left unfinished, at start-up
inline constexpr uint16_t kCommands = 0x0210;
inline constexpr uint16_t kHeaders = 0x0211;
inline constexpr uint16_t kAdd = 0x0220;
inline constexpr uint16_t kInsert = 0x0230;
inline constexpr uint16_t kRevise = 0x0240;
inline constexpr uint16_t kDelete = 0x0250;
inline constexpr uint16_t kSwap = 0x0310;
inline constexpr uint16_t kMove = 0x0320;
inline constexpr uint16_t kPack = 0x0330;
inline constexpr uint16_t kPlainMenu = 0x0410;
inline constexpr uint16_t kAnsiMenu = 0x0420;
}  // namespace part

// The steps of FailurePlace: the file operation in the high byte; the low byte is free for a
// line number or an index (FailurePlace{part::kDataFile, step::kWrite | 12}: line 12 of a save).
namespace step {
inline constexpr uint16_t kOpen = 0x0100;
inline constexpr uint16_t kCreate = 0x0200;
inline constexpr uint16_t kRead = 0x0300;
inline constexpr uint16_t kWrite = 0x0400;
inline constexpr uint16_t kFlush = 0x0500;
inline constexpr uint16_t kClose = 0x0600;
inline constexpr uint16_t kDelete = 0x0700;
inline constexpr uint16_t kRename = 0x0800;  // a kept original put back
inline constexpr uint16_t kSync = 0x0900;    // the directory's entries synced
}  // namespace step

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

// Ends the program as the keyboard break does: "^C", a line end, exit status 255.
[[noreturn]] void KeyboardBreak();

}  // namespace kesmor

#endif  // KESMOR_BASE_PROGRAM_END_H_
