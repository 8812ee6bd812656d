#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "operations/program.h"
#include "platform/terminal_session.h"
#include "shell/arguments.h"
#include "shell/startup.h"
#include "shell/terminal_check.h"

int main(int argc, char** argv) {
  if (auto status = kesmor::HandleArguments(argc, argv, stdout, stderr)) return *status;
  if (auto status = kesmor::RefuseUnusableTerminal(STDOUT_FILENO, stderr)) return *status;
  kesmor::ProgramEnd end;
  {
    kesmor::TerminalSession terminal;
    kesmor::ScreenMemory screen;
    kesmor::Program program(
        kesmor::Platform{screen, terminal.display(), terminal.keyboard(), terminal.speaker(),
                         terminal.clock(), terminal.facts()},
        kesmor::BoardDirectory(std::filesystem::current_path()));
    end = kesmor::RunProgram(program);
    terminal.Restore();
  }
  std::fwrite(end.report.data(), 1, end.report.size(), stdout);
  std::fflush(stdout);
  return end.status;
}
