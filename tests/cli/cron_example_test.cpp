// The README's cron lines, the same as the manual's EXAMPLES gives, run as written and as cron runs
// them: by /bin/sh with HOME set and nothing else in the environment (no PATH, no TERM, no LANG),
// on a copy of the demo board, which keeps ANSI files. (The shared board's job, root's, is run by
// SharedBoardRecipeTest.)
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "support/headless.h"
#include "support/source_documents.h"
#include "support/subcommand_run.h"

namespace kesmor::testing {
namespace {

// The entries of a document's crontab blocks but root's.
std::vector<std::string> CronEntries(const std::vector<DocumentBlock>& blocks) {
  std::vector<std::string> entries;
  for (const DocumentBlock& block : blocks) {
    if (block.language != "crontab" || block.Is("root")) continue;
    for (const std::string& entry : CrontabEntries(block)) entries.push_back(entry);
  }
  return entries;
}

std::vector<std::string> ReadmeEntries() {
  return CronEntries(MarkdownBlocks(SourceFile("README.md")));
}

// The README's entry whose command runs `kesmor ... <words>`; empty when there is none.
std::string CommandOf(const std::string& words) {
  for (const std::string& entry : ReadmeEntries()) {
    if (entry.find(words) != std::string::npos) return CrontabCommand(entry);
  }
  return "";
}

// An operator's home as the README's lines expect it: the board in ~/board (a copy of the demo
// board, never given menus), the program in ~/.local/bin, and the operator's own report program
// in ~/bin/top-callers.
class CronHome {
 public:
  CronHome() {
    std::filesystem::copy(KESMOR_DEMO_DIR, board(), std::filesystem::copy_options::recursive);
    std::filesystem::create_directories(home_.path() / "bin");
    std::filesystem::create_directories(home_.path() / ".local/bin");
    std::filesystem::create_symlink(KESMOR_BINARY, home_.path() / ".local/bin/kesmor");
    // printf is the shell's, so the report needs no PATH.
    const std::filesystem::path report = home_.path() / "bin/top-callers";
    std::ofstream(report) << "#!/bin/sh\nprintf 'Top callers\\r\\n1. Ada  42 calls\\r\\n'\n";
    std::filesystem::permissions(report, std::filesystem::perms::owner_all);
  }
  std::filesystem::path board() const { return home_.path() / "board"; }

  // Runs a command as cron does; its status, and what it said in `said`.
  int Run(const std::string& command, std::string* said) const {
    const std::string out = (home_.path() / "said").string();
    const int status = RunShell(
        home_.path(), "exec env -i HOME=" + ShellQuoted(home_.path().string()) + " /bin/sh -c " +
                          ShellQuoted(command) + " >" + ShellQuoted(out) + " 2>&1");
    *said = ReadBytes(out);
    return status;
  }

 private:
  TempDirectory home_;
};

TEST(CronExampleTest, TheReadmesLinesAreTheManualsAndEachDoesItsWorkSilently) {
  const std::vector<std::string> readme = ReadmeEntries();
  ASSERT_GE(readme.size(), 2u) << "the README has no cron lines";
  std::vector<std::string> manual = CronEntries(ManualExamples(SourceFile("doc/kesmor.1")));
  EXPECT_EQ(manual, readme) << "the manual's cron lines differ from the README's";
  for (const std::string& entry : readme) {
    const std::string command = CrontabCommand(entry);
    ASSERT_NE(command, "") << entry;
    const CronHome home;
    std::string said;
    EXPECT_EQ(home.Run(command, &said), 0) << entry << "\n" << said;
    EXPECT_EQ(said, "") << entry;
  }
}

TEST(CronExampleTest, TheNightlyBulletinRevisesBothFilesOfTheSlotAndTheMenus) {
  const std::string command = CommandOf("revise 5");
  ASSERT_NE(command, "") << "the README has no cron line revising slot 5";
  const CronHome home;
  ASSERT_FALSE(std::filesystem::exists(home.board() / "BULLETIN.BBS"));
  std::string said;
  ASSERT_EQ(home.Run(command, &said), 0) << said;

  const std::string text = "Top callers\r\n1. Ada  42 calls\r\n";
  EXPECT_EQ(ReadBytes(home.board() / "BULLET5.BBS"), "\x0c\r\n" + text);
  EXPECT_EQ(ReadBytes(home.board() / "BULLET5.CLR"), "\x1b[2J\x1b[1;1f\x1b[0;37;40m\r\n" + text);
  EXPECT_EQ(ReadBytes(home.board() / "KESMOR.DAT").substr(4 * 32, 32),
            "Top callers" + std::string(19, ' ') + "\r\n");
  EXPECT_NE(ReadBytes(home.board() / "BULLETIN.BBS").find("Top callers"), std::string::npos);
  EXPECT_NE(ReadBytes(home.board() / "BULLETIN.CLR").find("Top callers"), std::string::npos);
}

TEST(CronExampleTest, TheMenusOnlyLineWritesBothMenusAndChangesNoBulletin) {
  const std::string command = CommandOf("board menus");
  ASSERT_NE(command, "") << "the README has no cron line that only writes the menus";
  const CronHome home;
  const std::map<std::string, std::string> before = FilesOf(home.board());
  std::string said;
  ASSERT_EQ(home.Run(command, &said), 0) << said;

  std::map<std::string, std::string> after = FilesOf(home.board());
  ASSERT_EQ(after.count("BULLETIN.BBS"), 1u);
  ASSERT_EQ(after.count("BULLETIN.CLR"), 1u);
  EXPECT_NE(after["BULLETIN.BBS"].find("Welcome to Harbourlight"), std::string::npos);
  EXPECT_NE(after["BULLETIN.CLR"].find("Welcome to Harbourlight"), std::string::npos);
  after.erase("BULLETIN.BBS");
  after.erase("BULLETIN.CLR");
  EXPECT_EQ(after, before);
}

}  // namespace
}  // namespace kesmor::testing
