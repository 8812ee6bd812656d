// The exit statuses the manual page lists in EXIT STATUS, against those the program ends with.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <string>

#include "base/program_end.h"
#include "cli/subcommand.h"
#include "platform/terminal_session.h"
#include "shell/terminal_check.h"
#include "store/dos_text_file.h"
#include "support/source_documents.h"

namespace kesmor::testing {
namespace {

// The numbers a status text names: "2, 3, 4, 5, 101, 150 and up", "128 + the signal".
void AddNumbers(const std::string& text, std::set<int>& statuses) {
  static const std::regex kNumber(R"(\b\d+\b)");
  for (std::sregex_iterator it(text.begin(), text.end(), kNumber), end; it != end; ++it) {
    statuses.insert(std::stoi(it->str()));
  }
}

// Each entry of EXIT STATUS: ".TP" and then ".B <the status>".
std::set<int> ManualStatuses() {
  std::set<int> statuses;
  bool after_tp = false;
  for (const std::string& line : ManualSection(SourceFile("doc/kesmor.1"), "EXIT STATUS")) {
    if (after_tp && line.starts_with(".B ")) AddNumbers(line.substr(3), statuses);
    after_tp = line.starts_with(".TP");
  }
  return statuses;
}

// 0: X; a window error stops with its message and 0 as well.
// 128: the base of "128 + the signal".
std::set<int> ProgramStatuses() {
  std::set<int> statuses = {0, kTerminalRefused, kNoTerminalStatus, exit_status::kUsage, 128};
  try {
    KeyboardBreak();
  } catch (const ProgramEnd& end) {
    statuses.insert(end.status);
  }
  // The runtime errors: the DOS error numbers a failed file operation ends with ("150 and up").
  for (int error : {kDosFileNotFound, kDosPathNotFound, kDosTooManyOpenFiles, kDosAccessDenied,
                    kDosDiskFull, kDosWriteProtected}) {
    statuses.insert(error);
  }
  // The subcommands' own, once the entry point reaches them.
  if (SourceFile("src/main.cpp").find("#include \"cli/") != std::string::npos) {
    const std::string header = SourceFile("src/cli/subcommand.h");
    const std::size_t begin = header.find("namespace exit_status {");
    const std::string body =
        header.substr(begin, header.find("}  // namespace exit_status") - begin);
    static const std::regex kStatus(R"(inline constexpr int k\w+ =\s*(\d+);)");
    for (std::sregex_iterator it(body.begin(), body.end(), kStatus), end; it != end; ++it) {
      statuses.insert(std::stoi((*it)[1].str()));
    }
  }
  return statuses;
}

TEST(ExitStatusesTest, TheManualPageListsTheStatusesTheProgramEndsWith) {
  EXPECT_EQ(ManualStatuses(), ProgramStatuses());
}

}  // namespace
}  // namespace kesmor::testing
