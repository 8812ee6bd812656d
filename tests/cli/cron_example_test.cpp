// The README's cron line, run as written and as cron runs it: by /bin/sh with HOME set and
// nothing else in the environment (no PATH, no TERM, no LANG), on a copy of the demo board, which
// keeps ANSI files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "support/headless.h"
#include "support/source_documents.h"
#include "support/subcommand_run.h"

namespace kesmor::testing {
namespace {

constexpr std::string_view kSchedule = "15 4 * * *  ";

// The document's line that begins with the schedule, without it; empty when there is none.
std::string CronCommand(const std::string& document) {
  const std::size_t at = document.find("\n" + std::string(kSchedule));
  if (at == std::string::npos) return "";
  const std::size_t start = at + 1 + kSchedule.size();
  return document.substr(start, document.find('\n', start) - start);
}

std::string Unescaped(std::string roff) {
  for (std::size_t at = roff.find("\\-"); at != std::string::npos; at = roff.find("\\-", at)) {
    roff.erase(at, 1);
  }
  return roff;
}

TEST(CronExampleTest, TheReadmesLineRevisesBothFilesOfTheSlotAndTheMenus) {
  const std::string command = CronCommand(SourceFile("README.md"));
  ASSERT_NE(command, "") << "the README has no cron line";
  EXPECT_EQ(Unescaped(CronCommand(SourceFile("doc/kesmor.1"))), command)
      << "the manual's cron line differs from the README's";

  TempDirectory home;
  const std::filesystem::path board = home.path() / "board";
  std::filesystem::copy(KESMOR_DEMO_DIR, board, std::filesystem::copy_options::recursive);
  ASSERT_FALSE(std::filesystem::exists(board / "BULLETIN.BBS"));
  std::filesystem::create_directories(home.path() / "bin");
  std::filesystem::create_directories(home.path() / ".local/bin");
  std::filesystem::create_symlink(KESMOR_BINARY, home.path() / ".local/bin/kesmor");
  // A report the operator's own program writes; printf is the shell's, so it needs no PATH.
  const std::filesystem::path report = home.path() / "bin/top-callers";
  std::ofstream(report) << "#!/bin/sh\nprintf 'Top callers\\r\\n1. Ada  42 calls\\r\\n'\n";
  std::filesystem::permissions(report, std::filesystem::perms::owner_all);

  const std::string said = (home.path() / "said").string();
  ASSERT_EQ(RunShell(home.path(), "exec env -i HOME=" + ShellQuoted(home.path().string()) +
                                      " /bin/sh -c " + ShellQuoted(command) + " >" +
                                      ShellQuoted(said) + " 2>&1"),
            0)
      << ReadBytes(said);
  EXPECT_EQ(ReadBytes(said), "");

  const std::string text = "Top callers\r\n1. Ada  42 calls\r\n";
  EXPECT_EQ(ReadBytes(board / "BULLET5.BBS"), "\x0c\r\n" + text);
  EXPECT_EQ(ReadBytes(board / "BULLET5.CLR"), "\x1b[2J\x1b[1;1f\x1b[0;37;40m\r\n" + text);
  EXPECT_EQ(ReadBytes(board / "KESMOR.DAT").substr(4 * 32, 32),
            "Top callers" + std::string(19, ' ') + "\r\n");
  EXPECT_NE(ReadBytes(board / "BULLETIN.BBS").find("Top callers"), std::string::npos);
  EXPECT_NE(ReadBytes(board / "BULLETIN.CLR").find("Top callers"), std::string::npos);
}

}  // namespace
}  // namespace kesmor::testing
