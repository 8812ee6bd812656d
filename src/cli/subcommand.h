// What every subcommand runs with, and the exit statuses it ends with.
#ifndef KESMOR_CLI_SUBCOMMAND_H_
#define KESMOR_CLI_SUBCOMMAND_H_

#include <cstdio>
#include <filesystem>

#include "store/board_history.h"
#include "store/file_system.h"

namespace kesmor {

// What every subcommand runs with: the board directory (the current one, or the one -C names) and
// the standard streams. A subcommand never needs a terminal.
struct SubcommandContext {
  // The one -C names; empty for the working directory, which is opened as "." and never by its
  // path.
  std::filesystem::path directory;
  std::FILE* out = stdout;
  std::FILE* err = stderr;
  // The board's file calls go through this file system: the real one unless a test gives its twin.
  FileSystem* files = &PosixFiles();
  // How much history a changing subcommand keeps (KESMOR_HISTORY).
  HistoryBounds history = kDefaultHistoryBounds;
};

// The exit statuses of the subcommands (sysexits.h's numbers where one fits). A runtime error met
// during file work ends with the DOS error number and its report, as the full-screen program does.
namespace exit_status {
inline constexpr int kOk = 0;
inline constexpr int kFindings = 1;  // check: the board has findings, one line each
inline constexpr int kUsage = 64;    // the arguments are wrong: nothing was read or changed
inline constexpr int kRefused =
    65;  // the board refuses the command as the keys would: nothing changed
inline constexpr int kNoSource = 66;  // a source file names no readable file: nothing changed
// The board's file system offers no locks (sysexits' EX_UNAVAILABLE: a service the command needs
// is not there, and trying again does not help, unlike kBoardBusy's EX_TEMPFAIL): nothing done.
inline constexpr int kNoLocks = 69;
// The board directory cannot be opened: it does not exist, is not a directory, or may not be
// entered. sysexits' EX_OSFILE, a file the program's own work needs is missing or unusable (not
// EX_NOINPUT, which says a source the operator named cannot be read): nothing read or changed.
inline constexpr int kNoBoard = 72;
inline constexpr int kFileWorkFailed = 74;  // a file command failed: the board was put back
inline constexpr int kBoardBusy = 75;       // another program holds the board's lock
// A signal asked it to end (SIGTERM, SIGINT, ...): one line says whether the command was done.
inline constexpr int kEndedBySignal = 255;
}  // namespace exit_status

}  // namespace kesmor

#endif  // KESMOR_CLI_SUBCOMMAND_H_
