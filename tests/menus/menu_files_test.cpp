#include "board/menu_files.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <chrono>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "board/configuration.h"
#include "shell/main_screen.h"
#include "shell/startup.h"
#include "support/headless.h"
#include "support/menu_board.h"

namespace kesmor {
namespace {

using testing::HeadlessMachine;

namespace fs = std::filesystem;

class MenuFilesTest : public ::testing::Test {
 protected:
  MenuFilesTest() {
    program().session.table = testing::MenuBoardTable();
    program().session.config.menu_title = testing::kMenuBoardTitle;
    program().session.config.framed_menu = true;
    program().session.config.ansi_files = true;
    program().session.config.frame_color = "0;1;33;44;";
    program().session.config.panel_color = "0;30;47;";
  }
  Program& program() { return machine_.program(); }

  void MakeReadOnly(std::string_view name) {
    fs::permissions(machine_.board_path() / std::string(name),
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  }

  // Writes the menus as the C command does, which must end the program.
  ProgramEnd WriteExpectingEnd() {
    try {
      CreateMenus(program());
    } catch (const ProgramEnd& end) {
      return end;
    }
    ADD_FAILURE() << "writing the menus did not end the program";
    return {};
  }

  HeadlessMachine machine_;
};

TEST_F(MenuFilesTest, WritesBothFilesThenClearsTheFlag) {
  program().session.SaveTable();
  ASSERT_TRUE(program().session.data_changed);
  CreateMenus(program());
  EXPECT_FALSE(program().session.data_changed);
  EXPECT_EQ(machine_.FileNames(),
            (std::vector<std::string>{"BULLETIN.BBS", "BULLETIN.CLR", "KESMOR.DAT"}));
  EXPECT_EQ(machine_.ReadFile("BULLETIN.BBS").size(), 1067u);
  EXPECT_EQ(machine_.ReadFile("BULLETIN.CLR").size(), 1963u);

  // A second run over the files it wrote gives the same bytes.
  std::string plain = machine_.ReadFile("BULLETIN.BBS");
  std::string ansi = machine_.ReadFile("BULLETIN.CLR");
  CreateMenus(program());
  EXPECT_EQ(machine_.ReadFile("BULLETIN.BBS"), plain);
  EXPECT_EQ(machine_.ReadFile("BULLETIN.CLR"), ansi);
}

TEST_F(MenuFilesTest, AnsiFilesOffLeavesAnOldAnsiMenuAlone) {
  program().session.config.ansi_files = false;
  machine_.WriteFile("BULLETIN.CLR", "an old menu\r\n");
  const fs::path old_menu = machine_.board_path() / "BULLETIN.CLR";
  const auto old_time = fs::file_time_type::clock::now() - std::chrono::hours(24 * 365);
  fs::last_write_time(old_menu, old_time);
  machine_.WriteFile("BULLETIN.BBS", "an old plain menu\r\n");
  program().session.data_changed = true;

  CreateMenus(program());

  EXPECT_EQ(machine_.ReadFile("BULLETIN.CLR"), "an old menu\r\n");
  EXPECT_EQ(fs::last_write_time(old_menu), old_time);
  EXPECT_EQ(machine_.ReadFile("BULLETIN.BBS").size(), 1067u);
  EXPECT_FALSE(program().session.data_changed);
}

// A menu file that cannot be replaced ends the program with error 5 at its own place, keeps the
// old file as it was, and leaves the flag set so that the menus are still offered at exit.
struct ReadOnlyCase {
  const char* protected_file;
  const char* report;
  std::vector<std::string> files_after;
};

void PrintTo(const ReadOnlyCase& c, std::ostream* out) { *out << "read-only " << c.protected_file; }

class MenuFilesReadOnlyTest : public MenuFilesTest,
                              public ::testing::WithParamInterface<ReadOnlyCase> {};

TEST_P(MenuFilesReadOnlyTest, EndsWithErrorFiveAndKeepsTheOldFile) {
  const ReadOnlyCase& c = GetParam();
  machine_.WriteFile(c.protected_file, "the old menu\r\n");
  MakeReadOnly(c.protected_file);
  program().session.data_changed = true;

  ProgramEnd end = WriteExpectingEnd();

  EXPECT_EQ(end.status, 5);
  EXPECT_EQ(end.report, c.report);
  EXPECT_EQ(machine_.ReadFile(c.protected_file), "the old menu\r\n");
  EXPECT_TRUE(program().session.data_changed);
  EXPECT_EQ(machine_.FileNames(), c.files_after);  // no half-made file left beside them
}

INSTANTIATE_TEST_SUITE_P(
    MenuFiles, MenuFilesReadOnlyTest,
    ::testing::Values(
        ReadOnlyCase{"BULLETIN.BBS", "Runtime error 005 at 0410:0200.\r\n", {"BULLETIN.BBS"}},
        // The plain menu, complete when the ANSI one fails, goes with it: the two are one unit.
        ReadOnlyCase{"BULLETIN.CLR", "Runtime error 005 at 0420:0200.\r\n", {"BULLETIN.CLR"}}));

// Files may grow to `bytes` only while it lives, as on a disk that is nearly full.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    old_handler_ = ::signal(SIGXFSZ, SIG_IGN);
    ::getrlimit(RLIMIT_FSIZE, &old_limit_);
    rlimit limit = old_limit_;
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &old_limit_);
    ::signal(SIGXFSZ, old_handler_);
  }

 private:
  rlimit old_limit_;
  sighandler_t old_handler_;
};

TEST_F(MenuFilesTest, FullDiskKeepsTheOldMenuWhole) {
  const std::string old_menu(2000, 'o');
  machine_.WriteFile("BULLETIN.BBS", old_menu);
  program().session.data_changed = true;

  ProgramEnd end;
  {
    FileSizeLimit limit(500);
    end = WriteExpectingEnd();
  }

  EXPECT_EQ(end.status, 101);
  EXPECT_EQ(end.report, "Runtime error 101 at 0410:0500.\r\n");
  EXPECT_EQ(machine_.ReadFile("BULLETIN.BBS"), old_menu);
  EXPECT_EQ(machine_.FileNames(), std::vector<std::string>{"BULLETIN.BBS"});
  EXPECT_TRUE(program().session.data_changed);
}

// A board on disk for runs of the whole program.
class MenuFilesProgramTest : public ::testing::Test {
 protected:
  MenuFilesProgramTest() {
    machine_.WriteFile("KESMOR.CFG", std::string("Yes\r\nYes\r\n") + testing::kMenuBoardTitle +
                                         "\r\n0;1;33;44;\r\n0;30;47;\r\n");
    machine_.WriteFile("KESMOR.DAT", testing::MenuBoardDataFile());
  }

  HeadlessMachine machine_;
};

TEST_F(MenuFilesProgramTest, CAfterAChangeMeansNoExitQuestion) {
  // P saves the table, C writes the menus, and X then ends at once: a question would wait for a
  // key the script does not have.
  machine_.keyboard().Type("PCX");
  ProgramEnd end = machine_.Run();
  EXPECT_EQ(end.status, 0);
  EXPECT_EQ(end.report, "");
  EXPECT_EQ(machine_.keyboard().remaining(), 0u);
  EXPECT_EQ(machine_.ReadFile("BULLETIN.BBS").size(), 1067u);
  EXPECT_EQ(machine_.ReadFile("BULLETIN.CLR").size(), 1963u);
}

TEST_F(MenuFilesProgramTest, YesAtTheExitQuestionWritesTheMenus) {
  machine_.program().session.config = ReadConfiguration(machine_.program().session.board);
  machine_.keyboard().Type("aY");  // a is ignored
  machine_.program().session.data_changed = true;
  AskExitQuestion(machine_.program());
  EXPECT_FALSE(machine_.program().session.data_changed);
  EXPECT_EQ(machine_.ReadFile("BULLETIN.BBS").size(), 1067u);
  EXPECT_EQ(machine_.ReadFile("BULLETIN.CLR").size(), 1963u);
}

TEST_F(MenuFilesProgramTest, ReadOnlyPlainMenuEndsTheRunWithErrorFive) {
  machine_.WriteFile("BULLETIN.BBS", "the old menu\r\n");
  fs::permissions(machine_.board_path() / "BULLETIN.BBS",
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  machine_.keyboard().Type("C");
  ProgramEnd end = machine_.Run();
  EXPECT_EQ(end.status, 5);
  EXPECT_EQ(end.report, "Runtime error 005 at 0410:0200.\r\n");
  EXPECT_EQ(machine_.ReadFile("BULLETIN.BBS"), "the old menu\r\n");
  EXPECT_FALSE(machine_.FileExists("BULLETIN.CLR"));
}

}  // namespace
}  // namespace kesmor
