#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "cli/command_line.h"
#include "operations/program.h"
#include "platform/standard_streams.h"
#include "platform/terminal_session.h"
#include "shell/startup.h"
#include "shell/terminal_check.h"
#include "store/dos_text_file.h"

int main(int argc, char** argv) {
  // Before any file is opened: a standard stream the program was started without must not turn
  // out to be a board file.
  if (const int error = kesmor::OpenClosedStandardStreams()) {
    return kesmor::DosErrorFromErrno(error);
  }
  // --help, --version and the subcommands need no terminal; with no arguments the screen runs.
  if (auto status = kesmor::HandleCommandLine(argc, argv, stdout, stderr)) return *status;
  // Before the terminal or the board is touched: the screen and the keys need a terminal.
  if (const std::string missing = kesmor::MissingTerminal(); !missing.empty()) {
    std::fputs(missing.c_str(), stderr);
    return kesmor::kNoTerminalStatus;
  }
  if (auto status = kesmor::RefuseUnusableTerminal(STDOUT_FILENO, stderr)) return *status;
  kesmor::TerminalSession terminal;
  kesmor::ProgramEnd end;
  {
    kesmor::ScreenMemory screen;
    kesmor::Program program(
        kesmor::Platform{screen, terminal.display(), terminal.keyboard(), terminal.speaker(),
                         terminal.clock(), terminal.facts()},
        kesmor::BoardDirectory(std::filesystem::current_path()));
    end = kesmor::RunProgram(program);
  }
  terminal.Restore();
  kesmor::WriteReport(end);
  terminal.HoldSignalsUntilExit();
  return end.status;
}
