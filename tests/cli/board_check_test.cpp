#include "cli/board_check.h"

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/board_change.h"
#include "cli/board_scan.h"
#include "menus/menu_files.h"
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

// A clean board with ANSI files on: slots 1 to 3 in use with both their files, and the menus.
class CheckedBoard : public TempBoard {
 public:
  CheckedBoard() {
    WriteFile("KESMOR.CFG", "Y\r\nN\r\nOur board\r\n\r\n\r\n");
    WriteFile("KESMOR.DAT", testing::DataFileOf({"One", "Two", "Three"}));
    for (const char* name : {"BULLET1.BBS", "BULLET1.CLR", "BULLET2.BBS", "BULLET2.CLR",
                             "BULLET3.BBS", "BULLET3.CLR", "NOTES.TXT"}) {
      WriteFile(name, std::string(name) + "\r\n");
    }
    WriteMenus();
  }

  // The menus of the board as it is now, written as the program writes them.
  void WriteMenus() const {
    const BoardDirectory board(board_path());
    WriteMenuFiles(board, ReadConfiguration(board), ReadBulletinTable(board));
  }
};

// What every finding of a kind says clears it.
constexpr char kRunMenus[] = "; run kesmor menus\n";
constexpr char kRecover[] = "; run kesmor recover\n";
constexpr char kShapeFault[] =
    "KESMOR.DAT is not twenty lines of 30 characters, each ending CR LF: ";
constexpr char kSaveMendsIt[] = "; run kesmor menus: its save writes the table in shape\n";
constexpr char kLockFault[] = ".KESMOR.kesmor-lock is not the program's lock file: ";
constexpr char kRemoveLock[] =
    "; remove it by hand if you did not put it there (the program makes its own)\n";
constexpr char kNotRegular[] =
    "; move it out of the board directory by hand: the board's names are regular files\n";

constexpr char kSlot20InUse[] =
    "slot 20: in use, but there is no BULLET20.BBS; run kesmor revise 20 --plain FILE to give it "
    "one, or kesmor delete 20\n"
    "slot 20: in use, but there is no BULLET20.CLR; run kesmor revise 20 --ansi FILE to give it "
    "one, or kesmor delete 20\n";

std::string Stale(const std::string& menu) {
  return menu + " is not what the menus of today's board would be" + kRunMenus;
}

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
                  "slot 2: in use, but there is no BULLET2.BBS; run kesmor revise 2 --plain FILE to give it "
                  "one, or kesmor delete 2\n"},
        CheckCase{"ansi_file_missing", [](CheckedBoard& b) { b.RemoveFile("BULLET1.CLR"); },
                  "slot 1: in use, but there is no BULLET1.CLR; run kesmor revise 1 --ansi FILE to give it "
                  "one, or kesmor delete 1\n"},
        CheckCase{"ansi_file_missing_with_ansi_files_off",
                  [](CheckedBoard& b) {
                    b.WriteFile("KESMOR.CFG", "N\r\nN\r\nOur board\r\n\r\n\r\n");
                    b.RemoveFile("BULLET1.CLR");
                    b.RemoveFile("BULLETIN.CLR");
                  },
                  ""},
        CheckCase{"files_under_a_free_slot",
                  [](CheckedBoard& b) {
                    b.WriteFile("BULLET7.BBS", "left\r\n");
                    b.WriteFile("bullet20.clr", "left\r\n");
                  },
                  "slot 7: free, but BULLET7.BBS is there; run kesmor delete 7: it removes the "
                  "files of a free slot\n"
                  "slot 20: free, but bullet20.clr is there; run kesmor delete 20: it removes the "
                  "files of a free slot\n"},
        CheckCase{"case_twins",
                  [](CheckedBoard& b) {
                    b.WriteFile("bullet3.bbs", "twin\r\n");
                    b.WriteFile("Bullet3.bbs", "twin\r\n");
                    b.WriteFile("kesmor.dat", "twin\r\n");
                  },
                  "case twins: KESMOR.DAT, kesmor.dat; remove or rename all but one by hand\n"
                  "case twins: BULLET3.BBS, Bullet3.bbs, bullet3.bbs; remove or rename all but "
                  "one by hand\n"},
        CheckCase{"journal_and_leftovers",
                  [](CheckedBoard& b) {
                    b.WriteFile(".KESMOR.kesmor-journal-2", "begin\n");
                    b.WriteFile(".BULLET1.BBS.kesmor-kept-1", "kept\r\n");
                    b.WriteFile(".KESMOR.DAT.kesmor-new-1", "new\r\n");
                  },
                  std::string("an unfinished unit's journal: .KESMOR.kesmor-journal-2") + kRecover +
                      "a file left by an unfinished unit: .BULLET1.BBS.kesmor-kept-1" + kRecover +
                      "a file left by an unfinished unit: .KESMOR.DAT.kesmor-new-1" + kRecover},
        CheckCase{"a_journal_name_reaches_the_terminal_escaped",
                  [](CheckedBoard& b) { b.WriteFile(".\x1b]0;x\x07.kesmor-journal-1", ""); },
                  std::string("an unfinished unit's journal: .\\x1b]0;x\\x07.kesmor-journal-1") +
                      kRecover},
        CheckCase{"a_directory_and_a_symlink",
                  [](CheckedBoard& b) {
                    b.RemoveFile("BULLET2.CLR");
                    std::filesystem::create_directory(b.board_path() / "BULLET2.CLR");
                    std::filesystem::create_symlink("/nowhere", b.board_path() / "TFILE");
                  },
                  std::string("BULLET2.CLR is a directory, not a regular file") + kNotRegular +
                      "TFILE is a symlink, not a regular file" + kNotRegular},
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
                  std::string(kLockFault) + "users who may not write the board may open it" +
                      kRemoveLock},
        CheckCase{"a_lock_file_with_a_second_name",
                  [](CheckedBoard& b) {
                    ASSERT_TRUE(BoardLock().Acquire(BoardDirectory(b.board_path())).taken());
                    std::filesystem::create_hard_link(b.board_path() / kLockFileName,
                                                      b.board_path() / "LOCK.BAK");
                  },
                  std::string(kLockFault) + "it has a second name (a hard link)" + kRemoveLock},
        CheckCase{"a_symlink_as_the_lock_file",
                  [](CheckedBoard& b) {
                    std::filesystem::create_symlink("NOTES.TXT", b.board_path() / kLockFileName);
                  },
                  std::string(kLockFault) + "it is a symlink" + kRemoveLock},
        CheckCase{"a_named_pipe",
                  [](CheckedBoard& b) {
                    testing::MakeSpecialFile(b.board_path() / "BULLET1.BBS",
                                             testing::SpecialFile::kFifo);
                  },
                  std::string("BULLET1.BBS is a named pipe, not a regular file") + kNotRegular},
        CheckCase{"no_configuration", [](CheckedBoard& b) { b.RemoveFile("KESMOR.CFG"); },
                  "no KESMOR.CFG; write one by hand: the five lines of settings\n"},
        CheckCase{"no_data_file", [](CheckedBoard& b) { b.RemoveFile("KESMOR.DAT"); },
                  "no KESMOR.DAT; write one by hand: twenty lines of 30 characters, 30 dots for a "
                  "free slot, each ending CR LF\n"},
        CheckCase{"data_file_with_a_short_line",
                  [](CheckedBoard& b) {
                    b.WriteFile("KESMOR.DAT", DataFileBytes().replace(64, 30, "Short notice"));
                  },
                  std::string(kShapeFault) + "line 3 holds 12 characters, not 30" + kSaveMendsIt +
                      Stale("BULLETIN.BBS") + Stale("BULLETIN.CLR")},
        CheckCase{
            "data_file_with_nineteen_lines",
            [](CheckedBoard& b) { b.WriteFile("KESMOR.DAT", DataFileBytes().substr(0, 608)); },
            std::string(kShapeFault) +
                "it ends after 19 lines (608 bytes, not 640); add the missing lines by hand, 30 "
                "dots for a free slot (a save would make them slots in use without a "
                "description)\n" +
                kSlot20InUse + Stale("BULLETIN.BBS") + Stale("BULLETIN.CLR")},
        // An LF alone ends no line: slot 2 reads line 3, and the last slot reads as blank. The
        // menus are not compared: no command would write them before the table is mended.
        CheckCase{"data_file_with_an_lf_line_end",
                  [](CheckedBoard& b) {
                    std::string bytes = DataFileBytes();
                    bytes.erase(30, 1);
                    b.WriteFile("KESMOR.DAT", bytes);
                  },
                  std::string(kShapeFault) +
                      "line 1 holds a line feed; a save would lose descriptions, so every "
                      "command that changes the board refuses it: end each of its lines with CR "
                      "LF by hand\n"
                      "slot 3: free, but BULLET3.BBS is there; run kesmor delete 3: it removes "
                      "the files of a free slot\n"
                      "slot 3: free, but BULLET3.CLR is there; run kesmor delete 3: it removes "
                      "the files of a free slot\n" +
                      kSlot20InUse},
        // Byte 26 ends the data: slot 20 reads as five dots, in use.
        CheckCase{"data_file_with_an_end_of_file_byte_in_line_20",
                  [](CheckedBoard& b) {
                    b.WriteFile("KESMOR.DAT", DataFileBytes().replace(32 * 19 + 5, 1, "\x1a"));
                  },
                  std::string(kShapeFault) +
                      "line 20 holds an end-of-file byte (26); a save would lose descriptions, so "
                      "every command that changes the board refuses it: remove the end-of-file "
                      "byte by hand\n" +
                      kSlot20InUse},
        // A line feed comes first even behind another fault, and however far in the file.
        CheckCase{"data_file_with_a_long_line_then_a_line_feed",
                  [](CheckedBoard& b) {
                    std::string bytes = DataFileBytes();
                    bytes[32 * 3 + 30] = '\n';
                    b.WriteFile("KESMOR.DAT",
                                bytes.replace(0, 30, "One" + std::string(997, ' ')));
                  },
                  std::string(kShapeFault) +
                      "line 4 holds a line feed; a save would lose descriptions, so every "
                      "command that changes the board refuses it: end each of its lines with CR "
                      "LF by hand\n" +
                      kSlot20InUse},
        // A line longer than the whole file should be: only the start of it is read.
        CheckCase{"data_file_with_a_line_of_700",
                  [](CheckedBoard& b) {
                    b.WriteFile("KESMOR.DAT",
                                DataFileBytes().replace(0, 30, "One" + std::string(697, ' ')));
                  },
                  std::string(kShapeFault) + "line 1 holds more than 30 characters" +
                      kSaveMendsIt},
        CheckCase{"data_file_with_a_line_of_45",
                  [](CheckedBoard& b) {
                    b.WriteFile("KESMOR.DAT",
                                DataFileBytes().replace(32, 30, "Two" + std::string(42, ' ')));
                  },
                  std::string(kShapeFault) + "line 2 holds 45 characters, not 30" + kSaveMendsIt},
        CheckCase{"data_file_with_cr_alone",
                  [](CheckedBoard& b) {
                    std::string bytes = DataFileBytes();
                    bytes.erase(32 * 4 + 31, 1);
                    b.WriteFile("KESMOR.DAT", bytes);
                  },
                  std::string(kShapeFault) + "line 5 ends with CR without LF" + kSaveMendsIt},
        CheckCase{"data_file_with_bytes_after_line_20",
                  [](CheckedBoard& b) { b.WriteFile("KESMOR.DAT", DataFileBytes() + "\x1a"); },
                  std::string(kShapeFault) + "1 bytes follow line 20" + kSaveMendsIt},
        CheckCase{"menus_of_another_table",
                  [](CheckedBoard& b) {
                    b.WriteFile("KESMOR.DAT", testing::DataFileOf({"Two", "One", "Three"}));
                  },
                  Stale("BULLETIN.BBS") + Stale("BULLETIN.CLR")},
        CheckCase{"menus_of_another_title",
                  [](CheckedBoard& b) {
                    b.WriteFile("KESMOR.CFG", "Y\r\nN\r\nTheir board\r\n\r\n\r\n");
                  },
                  Stale("BULLETIN.BBS") + Stale("BULLETIN.CLR")},
        CheckCase{"a_menu_that_holds_more",
                  [](CheckedBoard& b) {
                    b.WriteFile("BULLETIN.BBS", b.ReadFile("BULLETIN.BBS") + "\x1a");
                  },
                  Stale("BULLETIN.BBS")},
        CheckCase{"one_menu_missing",
                  [](CheckedBoard& b) { b.RemoveFile("BULLETIN.BBS"); },
                  std::string("there is no BULLETIN.BBS beside the other menu") + kRunMenus},
        CheckCase{"a_board_that_never_had_menus",
                  [](CheckedBoard& b) {
                    b.RemoveFile("BULLETIN.BBS");
                    b.RemoveFile("BULLETIN.CLR");
                  },
                  ""},
        CheckCase{"an_ansi_menu_with_ansi_files_off",
                  [](CheckedBoard& b) {
                    b.WriteFile("KESMOR.CFG", "N\r\nN\r\nOur board\r\n\r\n\r\n");
                  },
                  "BULLETIN.CLR is there, but ANSI files are off in KESMOR.CFG: no command keeps "
                  "it up to date; remove it by hand, or turn ANSI files on (line 1 of "
                  "KESMOR.CFG) and run kesmor menus\n"},
        // Only the files a command replaces: the table, the menus, the files of used slots.
        CheckCase{"read_only_files",
                  [](CheckedBoard& b) {
                    for (const char* name : {"KESMOR.DAT", "BULLETIN.CLR", "BULLET3.BBS",
                                             "NOTES.TXT", "KESMOR.CFG", "BULLET9.CLR"}) {
                      if (!b.FileExists(name)) b.WriteFile(name, "left\r\n");
                      b.MakeReadOnly(name);
                    }
                  },
                  "slot 9: free, but BULLET9.CLR is there; run kesmor delete 9: it removes the "
                  "files of a free slot\n"
                  "KESMOR.DAT is read-only: the next command that replaces it fails; make it "
                  "writable (chmod u+w)\n"
                  "BULLETIN.CLR is read-only: the next command that replaces it fails; make it "
                  "writable (chmod u+w)\n"
                  "BULLET3.BBS is read-only: the next command that replaces it fails; make it "
                  "writable (chmod u+w)\n"},
        CheckCase{"a_read_only_ansi_file_with_ansi_files_off",
                  [](CheckedBoard& b) {
                    b.WriteFile("KESMOR.CFG", "N\r\nN\r\nOur board\r\n\r\n\r\n");
                    b.RemoveFile("BULLETIN.CLR");
                    b.MakeReadOnly("BULLET2.CLR");
                  },
                  ""}),
    CaseName());

TEST(BoardCheckLockFileTest, AnotherUsersLockFileIsReportedWithItsOwner) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a file away";
  CheckedBoard board;
  ASSERT_TRUE(BoardLock().Acquire(BoardDirectory(board.board_path())).taken());
  ASSERT_EQ(::chown((board.board_path() / kLockFileName).c_str(), 65534, 65534), 0);
  CapturedOutput output;
  EXPECT_EQ(CheckBoard(output.Context(board.board_path())), exit_status::kFindings);
  EXPECT_EQ(output.out(),
            std::string(kLockFault) +
                "it belongs to user nobody, neither the board directory's owner nor the user "
                "running the check" +
                kRemoveLock);
}

TEST(BoardCheckDirectoryTest, ADirectoryThatCannotBeListedIsOneLineOnStandardError) {
  TempBoard board;
  CapturedOutput output;
  const std::filesystem::path missing = board.board_path() / "gone";
  EXPECT_EQ(CheckBoard(output.Context(missing)), 2);
  EXPECT_EQ(output.out(), "");
  EXPECT_EQ(output.err(), "kesmor: cannot list the board directory " + missing.string() +
                              ": No such file or directory\n");
}

}  // namespace
}  // namespace kesmor
