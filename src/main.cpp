// The entry point: a subcommand the command line names, or else the full-screen program.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "base/program_end.h"
#include "board/board_opening.h"
#include "board/history_setting.h"
#include "cli/command_line.h"
#include "cli/subcommand.h"
#include "operations/program.h"
#include "platform/standard_streams.h"
#include "platform/terminal_session.h"
#include "shell/startup.h"
#include "shell/terminal_check.h"
#include "store/board_directory.h"
#include "store/board_history.h"

namespace {

// The full-screen program. Refused before the terminal or the board is touched when the screen
// and the keys have no terminal or the board directory is gone; otherwise it runs, gives the
// terminal back and writes its report. Gives how it ended, with the report still to write (only
// a refusal's).
kesmor::ProgramEnd RunFullScreen() {
  if (const std::string missing = kesmor::MissingTerminal(); !missing.empty()) {
    std::fputs(missing.c_str(), stderr);
    return {kesmor::kNoTerminalStatus, ""};
  }
  if (auto status = kesmor::RefuseUnusableTerminal(STDOUT_FILENO, stderr)) return {*status, ""};
  const kesmor::HistorySetting history = kesmor::ReadHistorySetting();
  if (!history.bounds) {
    std::fputs(history.problem.c_str(), stderr);
    return {kesmor::exit_status::kUsage, ""};
  }
  // The board is the working directory, held open from here on. One removed while the shell stood
  // in it is refused before the terminal is touched; any other failure to open it is met at
  // start-up, on the screen, where the owner's rights are taken too.
  kesmor::BoardDirectory board;
  const kesmor::DirectoryOpening opening =
      kesmor::OpenBoardDirectory("", &board, kesmor::OwnersRights::kAtStart);
  if (opening.gone != 0) {
    return {opening.gone, kesmor::RuntimeErrorReport(opening.gone, kesmor::kBoardGonePlace), true};
  }
  kesmor::TerminalSession terminal;
  kesmor::ProgramEnd end;
  {
    kesmor::ScreenMemory screen;
    kesmor::Program program(
        kesmor::Platform{screen, terminal.display(), terminal.keyboard(), terminal.speaker(),
                         terminal.clock(), terminal.facts()},
        std::move(board), *history.bounds);
    end = kesmor::RunProgram(program);
  }
  terminal.Restore();
  kesmor::WriteReport(end);
  terminal.HoldSignalsUntilExit();
  return {end.status, ""};
}

}  // namespace

int main(int argc, char** argv) {
  // Before any file is opened: a standard stream the program was started without must not turn
  // out to be a board file.
  if (const int error = kesmor::OpenClosedStandardStreams()) {
    return kesmor::DosErrorFromErrno(error);
  }
  // Nothing escapes: whatever goes wrong unforeseen unwinds the program, the terminal given back
  // on the way, and ends with its runtime error report.
  const kesmor::ProgramEnd end = kesmor::EndOf([&]() -> kesmor::ProgramEnd {
    // --help, --version and the subcommands need no terminal; with no arguments the screen runs.
    if (auto status = kesmor::HandleCommandLine(argc, argv, stdout, stderr)) return {*status, ""};
    return RunFullScreen();
  });
  kesmor::WriteReport(end);
  return end.status;
}
