#include "cli/board_check.h"

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "store/board_directory.h"
#include "store/board_lock.h"
#include "store/hidden_names.h"
#include "support/captured_output.h"
#include "support/headless.h"
#include "support/non_regular_files.h"

namespace kesmor {
namespace {

using testing::CapturedOutput;
using testing::CaseName;
using testing::TempBoard;

// A clean board with ANSI files on: slots 1 to 3 in use with both their files.
class CheckedBoard : public TempBoard {
 public:
  CheckedBoard() {
    WriteFile("KESMOR.CFG", "Y\r\nN\r\nOur board\r\n\r\n\r\n");
    WriteFile("KESMOR.DAT", testing::DataFileOf({"One", "Two", "Three"}));
    for (const char* name : {"BULLET1.BBS", "BULLET1.CLR", "BULLET2.BBS", "BULLET2.CLR",
                             "BULLET3.BBS", "BULLET3.CLR", "BULLETIN.BBS", "NOTES.TXT"}) {
      WriteFile(name, std::string(name) + "\r\n");
    }
  }
};

struct CheckCase {
  const char* name;
  std::function<void(CheckedBoard&)> change;
  std::string findings;
};

void PrintTo(const CheckCase& c, std::ostream* out) { *out << c.name; }

std::string DataFileBytes() { return testing::DataFileOf({"One", "Two", "Three"}); }

class BoardCheckTest : public ::testing::TestWithParam<CheckCase> {};

TEST_P(BoardCheckTest, ReportsEachFindingOnALineAndChangesNothing) {
  CheckedBoard board;
  GetParam().change(board);
  const auto before = board.Files();
  CapturedOutput output;
  const int status = CheckBoard(output.Context(board.board_path()));
  EXPECT_EQ(output.out(), GetParam().findings);
  EXPECT_EQ(status, GetParam().findings.empty() ? exit_status::kOk : exit_status::kFindings);
  EXPECT_EQ(output.err(), "");
  EXPECT_EQ(board.Files(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BoardCheckTest,
    ::testing::Values(
        CheckCase{"clean", [](CheckedBoard&) {}, ""},
        CheckCase{"plain_file_missing", [](CheckedBoard& b) { b.RemoveFile("BULLET2.BBS"); },
                  "slot 2: in use, but there is no BULLET2.BBS\n"},
        CheckCase{"ansi_file_missing", [](CheckedBoard& b) { b.RemoveFile("BULLET1.CLR"); },
                  "slot 1: in use, but there is no BULLET1.CLR\n"},
        CheckCase{"ansi_file_missing_with_ansi_files_off",
                  [](CheckedBoard& b) {
                    b.WriteFile("KESMOR.CFG", "N\r\n");
                    b.RemoveFile("BULLET1.CLR");
                  },
                  ""},
        CheckCase{"files_under_a_free_slot",
                  [](CheckedBoard& b) {
                    b.WriteFile("BULLET7.BBS", "left\r\n");
                    b.WriteFile("bullet20.clr", "left\r\n");
                  },
                  "slot 7: free, but BULLET7.BBS is there\n"
                  "slot 20: free, but bullet20.clr is there\n"},
        CheckCase{"case_twins",
                  [](CheckedBoard& b) {
                    b.WriteFile("bullet3.bbs", "twin\r\n");
                    b.WriteFile("Bullet3.bbs", "twin\r\n");
                    b.WriteFile("kesmor.dat", "twin\r\n");
                  },
                  "case twins: KESMOR.DAT, kesmor.dat\n"
                  "case twins: BULLET3.BBS, Bullet3.bbs, bullet3.bbs\n"},
        CheckCase{"journal_and_leftovers",
                  [](CheckedBoard& b) {
                    b.WriteFile(".KESMOR.kesmor-journal-2", "begin\n");
                    b.WriteFile(".BULLET1.BBS.kesmor-kept-1", "kept\r\n");
                    b.WriteFile(".KESMOR.DAT.kesmor-new-1", "new\r\n");
                  },
                  "an unfinished unit's journal: .KESMOR.kesmor-journal-2\n"
                  "a file left by an unfinished unit: .BULLET1.BBS.kesmor-kept-1\n"
                  "a file left by an unfinished unit: .KESMOR.DAT.kesmor-new-1\n"},
        CheckCase{"a_journal_name_reaches_the_terminal_escaped",
                  [](CheckedBoard& b) { b.WriteFile(".\x1b]0;x\x07.kesmor-journal-1", ""); },
                  "an unfinished unit's journal: .\\x1b]0;x\\x07.kesmor-journal-1\n"},
        CheckCase{"a_directory_and_a_symlink",
                  [](CheckedBoard& b) {
                    b.RemoveFile("BULLET2.CLR");
                    std::filesystem::create_directory(b.board_path() / "BULLET2.CLR");
                    std::filesystem::create_symlink("/nowhere", b.board_path() / "TFILE");
                  },
                  "BULLET2.CLR is a directory, not a regular file\n"
                  "TFILE is a symlink, not a regular file\n"},
        CheckCase{"the_lock_file_of_a_run",
                  [](CheckedBoard& b) {
                    ASSERT_TRUE(BoardLock().Acquire(BoardDirectory(b.board_path())).taken());
                  },
                  ""},
        CheckCase{"a_lock_file_that_is_not_the_programs",
                  [](CheckedBoard& b) {
                    b.WriteFile(kLockFileName, "");
                    std::filesystem::permissions(b.board_path() / kLockFileName,
                                                 std::filesystem::perms(0644));
                  },
                  ".KESMOR.kesmor-lock is not the program's lock file: users who may not write "
                  "the board may open it\n"},
        CheckCase{"a_lock_file_with_a_second_name",
                  [](CheckedBoard& b) {
                    ASSERT_TRUE(BoardLock().Acquire(BoardDirectory(b.board_path())).taken());
                    std::filesystem::create_hard_link(b.board_path() / kLockFileName,
                                                      b.board_path() / "LOCK.BAK");
                  },
                  ".KESMOR.kesmor-lock is not the program's lock file: it has a second name (a "
                  "hard link)\n"},
        CheckCase{"a_symlink_as_the_lock_file",
                  [](CheckedBoard& b) {
                    std::filesystem::create_symlink("NOTES.TXT", b.board_path() / kLockFileName);
                  },
                  ".KESMOR.kesmor-lock is not the program's lock file: it is a symlink\n"},
        CheckCase{"a_named_pipe",
                  [](CheckedBoard& b) {
                    testing::MakeSpecialFile(b.board_path() / "BULLET1.BBS",
                                             testing::SpecialFile::kFifo);
                  },
                  "BULLET1.BBS is a named pipe, not a regular file\n"},
        CheckCase{"no_configuration", [](CheckedBoard& b) { b.RemoveFile("KESMOR.CFG"); },
                  "no KESMOR.CFG\n"},
        CheckCase{"no_data_file", [](CheckedBoard& b) { b.RemoveFile("KESMOR.DAT"); },
                  "no KESMOR.DAT\n"},
        CheckCase{"data_file_with_a_short_line",
                  [](CheckedBoard& b) {
                    b.WriteFile("KESMOR.DAT", DataFileBytes().replace(64, 30, "Short notice"));
                  },
                  "KESMOR.DAT is not twenty lines of 30 characters, each ending CR LF: line 3 "
                  "holds 12 characters, not 30\n"},
        CheckCase{
            "data_file_with_nineteen_lines",
            [](CheckedBoard& b) { b.WriteFile("KESMOR.DAT", DataFileBytes().substr(0, 608)); },
            "KESMOR.DAT is not twenty lines of 30 characters, each ending CR LF: it ends "
            "after 19 lines (608 bytes, not 640)\n"
            "slot 20: in use, but there is no BULLET20.BBS\n"
            "slot 20: in use, but there is no BULLET20.CLR\n"},
        // An LF alone ends no line: slot 2 reads line 3, and the last slot reads as blank.
        CheckCase{"data_file_with_an_lf_line_end",
                  [](CheckedBoard& b) {
                    std::string bytes = DataFileBytes();
                    bytes.erase(30, 1);
                    b.WriteFile("KESMOR.DAT", bytes);
                  },
                  "KESMOR.DAT is not twenty lines of 30 characters, each ending CR LF: line 1 "
                  "holds a line feed\n"
                  "slot 3: free, but BULLET3.BBS is there\n"
                  "slot 3: free, but BULLET3.CLR is there\n"
                  "slot 20: in use, but there is no BULLET20.BBS\n"
                  "slot 20: in use, but there is no BULLET20.CLR\n"},
        // A line longer than the whole file should be: only the start of it is read.
        CheckCase{"data_file_with_a_line_of_700",
                  [](CheckedBoard& b) {
                    b.WriteFile("KESMOR.DAT",
                                DataFileBytes().replace(0, 30, "One" + std::string(697, ' ')));
                  },
                  "KESMOR.DAT is not twenty lines of 30 characters, each ending CR LF: line 1 "
                  "holds more than 30 characters\n"},
        CheckCase{"data_file_with_a_line_of_45",
                  [](CheckedBoard& b) {
                    b.WriteFile("KESMOR.DAT",
                                DataFileBytes().replace(32, 30, "Two" + std::string(42, ' ')));
                  },
                  "KESMOR.DAT is not twenty lines of 30 characters, each ending CR LF: line 2 "
                  "holds 45 characters, not 30\n"},
        CheckCase{"data_file_with_cr_alone",
                  [](CheckedBoard& b) {
                    std::string bytes = DataFileBytes();
                    bytes.erase(32 * 4 + 31, 1);
                    b.WriteFile("KESMOR.DAT", bytes);
                  },
                  "KESMOR.DAT is not twenty lines of 30 characters, each ending CR LF: line 5 "
                  "ends with CR without LF\n"},
        CheckCase{"data_file_with_bytes_after_line_20",
                  [](CheckedBoard& b) { b.WriteFile("KESMOR.DAT", DataFileBytes() + "\x1a"); },
                  "KESMOR.DAT is not twenty lines of 30 characters, each ending CR LF: 1 bytes "
                  "follow line 20\n"}),
    CaseName());

TEST(BoardCheckLockFileTest, AnotherUsersLockFileIsReportedWithItsOwner) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a file away";
  CheckedBoard board;
  ASSERT_TRUE(BoardLock().Acquire(BoardDirectory(board.board_path())).taken());
  ASSERT_EQ(::chown((board.board_path() / kLockFileName).c_str(), 65534, 65534), 0);
  CapturedOutput output;
  EXPECT_EQ(CheckBoard(output.Context(board.board_path())), exit_status::kFindings);
  EXPECT_EQ(output.out(),
            ".KESMOR.kesmor-lock is not the program's lock file: it belongs to user nobody, "
            "neither the board directory's owner nor the user running the check\n");
}

TEST(BoardCheckDirectoryTest, ADirectoryThatCannotBeOpenedIsOneLineOnStandardError) {
  TempBoard board;
  CapturedOutput output;
  const std::filesystem::path missing = board.board_path() / "gone";
  EXPECT_EQ(CheckBoard(output.Context(missing)), 72);
  EXPECT_EQ(output.out(), "");
  EXPECT_EQ(output.err(), "kesmor: the board directory " + missing.string() + " does not exist\n");
}

}  // namespace
}  // namespace kesmor
