/*
 * Runs CheckBoard on temporary boards and compares its whole output, status and effect on the
 * files. A case starts from a board without findings, changes one thing, and lists the exact
 * findings expected, so an extra finding fails it as surely as a lacking one. Further suites carry
 * out what a finding advises and check again, look into the undo history, and read the JSON report
 * back with a small parser. The last tests show that commands refuse a table whose reading would
 * lose descriptions. Cases that give files to another user need root and are skipped otherwise.
 */
#include "cli/board_check.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "board/menu_files.h"
#include "cli/board_change.h"
#include "cli/board_open.h"
#include "store/board_directory.h"
#include "store/board_history.h"
#include "store/board_lock.h"
#include "store/dos_text_file.h"
#include "store/hidden_names.h"
#include "store/unit_journal.h"
#include "support/captured_output.h"
#include "support/headless.h"
#include "support/non_regular_files.h"
#include "support/source_documents.h"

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
    // Each file holds its own name, which lets a test see later which file's bytes have moved
    // where. NOTES.TXT is a bystander that belongs to no slot.
    for (const char* name : {"BULLET1.BBS", "BULLET1.CLR", "BULLET2.BBS", "BULLET2.CLR",
                             "BULLET3.BBS", "BULLET3.CLR", "NOTES.TXT"}) {
      WriteFile(name, std::string(name) + "\r\n");
    }
    // Comes last, because the menus are made from the KESMOR.CFG and KESMOR.DAT that are on disk
    // at this moment.
    WriteMenus();
  }

  // The menus of the board as it is now, written as the program writes them.
  void WriteMenus() const {
    const BoardDirectory board(board_path());
    // The program's own functions write the menus, so the check sees the bytes a command would
    // have left; a change to the menu layout needs no change here.
    WriteMenuFiles(board, ReadConfiguration(board), ReadBulletinTable(board));
  }
};

// What every finding of a kind says clears it.
constexpr char kRunMenus[] = "; run kesmor menus\n";
// Shared by journals and by the files an unfinished unit leaves, since the same command clears
// both.
constexpr char kRecover[] = "; run kesmor recover\n";
constexpr char kShapeFault[] =
    "KESMOR.DAT is not twenty lines of 30 characters, each ending CR LF: ";
// For faults of shape that lose nothing in the reading. Where a save would lose descriptions, the
// cases expect advice to mend the file by hand instead.
constexpr char kSaveMendsIt[] = "; run kesmor menus: its save writes the table in shape\n";
constexpr char kLockFault[] = ".KESMOR.kesmor-lock is not the program's lock file: ";
constexpr char kRemoveLock[] =
    "; remove it by hand if you did not put it there (the program makes its own)\n";
constexpr char kNotRegular[] =
    "; move it out of the board directory by hand: the board's names are regular files\n";

// A table cut to 19 lines (19 * 32 = 608 bytes) gives slot 20 no line. The slot then reads as
// blanks, not as 30 dots, so it counts as in use, and with ANSI files on both its files are
// missed.
constexpr char kSlot20InUse[] =
    "slot 20: in use, but there is no BULLET20.BBS; run kesmor revise 20 --plain FILE to give it "
    "one, or kesmor delete 20\n"
    "slot 20: in use, but there is no BULLET20.CLR; run kesmor revise 20 --ansi FILE to give it "
    "one, or kesmor delete 20\n";

// Takes the place of the usual delete or revise advice: while the lines are misread, a slot number
// may point at another bulletin's files, so acting on it could hit the wrong one.
constexpr char kMisreadSlot[] =
    "; mend KESMOR.DAT first: the slot is as its misread lines give it\n";

std::string Stale(const std::string& menu) {
  return menu + " is not what the menus of today's board would be" + kRunMenus;
}

// The change is applied to a fresh CheckedBoard, and findings is the complete standard output in
// its order; an empty string means status kOk.
struct CheckCase {
  const char* name;
  std::function<void(CheckedBoard&)> change;
  std::string findings;
};

void PrintTo(const CheckCase& c, std::ostream* out) { *out << c.name; }

// Line n starts at byte 32 * (n - 1), with its CR at offset 30 and its LF at offset 31 from there.
// The cases below reckon their positions from this.
std::string DataFileBytes() { return testing::DataFileOf({"One", "Two", "Three"}); }

class BoardCheckTest : public ::testing::TestWithParam<CheckCase> {};

TEST_P(BoardCheckTest, ReportsEachFindingOnALineAndChangesNothing) {
  CheckedBoard board;
  // An ASSERT within a change returns from that lambda alone. The failure is recorded, but the
  // check below still runs on the board as it then is.
  GetParam().change(board);
  // Taken after the change and before the check, so that the last comparison shows what the check
  // itself did to the board.
  const auto before = board.Files();
  CapturedOutput output;
  const int status = CheckBoard(output.Context(board.board_path()));
  EXPECT_EQ(output.out(), GetParam().findings);
  // The status follows from the findings, so a finding that is printed but not counted, or the
  // reverse, fails the case.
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
                    // Has to go as well: with ANSI files off a BULLETIN.CLR left on the board is a
                    // finding of its own, as an_ansi_menu_with_ansi_files_off shows.
                    b.RemoveFile("BULLETIN.CLR");
                  },
                  ""},
        CheckCase{"files_under_a_free_slot",
                  [](CheckedBoard& b) {
                    b.WriteFile("BULLET7.BBS", "left\r\n");
                    // The lower-case name still counts for slot 20, and the finding repeats it as
                    // it is spelled on disk.
                    b.WriteFile("bullet20.clr", "left\r\n");
                  },
                  "slot 7: free, but BULLET7.BBS is there; run kesmor delete 7: it removes the "
                  "files of a free slot\n"
                  "slot 20: free, but bullet20.clr is there; run kesmor delete 20: it removes the "
                  "files of a free slot\n"},
        CheckCase{"case_twins",
                  [](CheckedBoard& b) {
                    // Together with BULLET3.BBS this makes one finding of three names, listed in
                    // byte order, so capitals come before small letters. The slot itself is not
                    // reported in addition.
                    b.WriteFile("bullet3.bbs", "twin\r\n");
                    b.WriteFile("Bullet3.bbs", "twin\r\n");
                    b.WriteFile("kesmor.dat", "twin\r\n");
                  },
                  "case twins: KESMOR.DAT, kesmor.dat; remove or rename all but one by hand\n"
                  "case twins: BULLET3.BBS, Bullet3.bbs, bullet3.bbs; remove or rename all but "
                  "one by hand\n"},
        CheckCase{"journal_and_leftovers",
                  [](CheckedBoard& b) {
                    // Written in this order by chance of the case; the report puts the journal
                    // before the leftovers of the unit.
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
                    // The file must make room, because a directory cannot be created over it. Slot
                    // 2 is then not reported as lacking its file: the name is there, and its type
                    // is the one finding.
                    b.RemoveFile("BULLET2.CLR");
                    std::filesystem::create_directory(b.board_path() / "BULLET2.CLR");
                    // The target does not exist, so the case also shows that the link is judged as
                    // a link and not followed.
                    std::filesystem::create_symlink("/nowhere", b.board_path() / "TFILE");
                  },
                  std::string("BULLET2.CLR is a directory, not a regular file") + kNotRegular +
                      "TFILE is a symlink, not a regular file" + kNotRegular},
        CheckCase{"the_lock_file_of_a_run",
                  [](CheckedBoard& b) {
                    // The BoardLock is a temporary and gone at the end of the statement, while the
                    // file it made stays on the board. Such a file is no finding.
                    ASSERT_TRUE(BoardLock().Acquire(BoardDirectory(b.board_path())).taken());
                  },
                  ""},
        // The next command replaces it with a fresh one before it locks the board.
        CheckCase{"a_lock_file_open_to_readers",
                  [](CheckedBoard& b) {
                    b.WriteFile(kLockFileName, "");
                    std::filesystem::permissions(b.board_path() / kLockFileName,
                                                 std::filesystem::perms(0644));
                  },
                  ""},
        CheckCase{"a_lock_file_with_a_second_name",
                  [](CheckedBoard& b) {
                    // A genuine lock file comes first, so that the second name is the single thing
                    // wrong with it.
                    ASSERT_TRUE(BoardLock().Acquire(BoardDirectory(b.board_path())).taken());
                    std::filesystem::create_hard_link(b.board_path() / kLockFileName,
                                                      b.board_path() / "LOCK.BAK");
                  },
                  std::string(kLockFault) + "it has a second name (a hard link)" + kRemoveLock},
        CheckCase{"a_symlink_as_the_lock_file",
                  [](CheckedBoard& b) {
                    // The link leads to an existing regular file of the board, so a check that
                    // followed it would find nothing odd about the type.
                    std::filesystem::create_symlink("NOTES.TXT", b.board_path() / kLockFileName);
                  },
                  std::string(kLockFault) + "it is a symlink" + kRemoveLock},
        CheckCase{"a_named_pipe",
                  [](CheckedBoard& b) {
                    // Opening a named pipe for reading can block until a writer comes, so the type
                    // has to be settled before any attempt to read the file.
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
                      "slot 3: free, but BULLET3.BBS is there" +
                      kMisreadSlot + "slot 3: free, but BULLET3.CLR is there" + kMisreadSlot +
                      "slot 20: in use, but there is no BULLET20.BBS" + kMisreadSlot +
                      "slot 20: in use, but there is no BULLET20.CLR" + kMisreadSlot},
        // Byte 26 ends the data: slot 20 reads as five dots, in use.
        CheckCase{"data_file_with_an_end_of_file_byte_in_line_20",
                  [](CheckedBoard& b) {
                    b.WriteFile("KESMOR.DAT", DataFileBytes().replace(32 * 19 + 5, 1, "\x1a"));
                  },
                  std::string(kShapeFault) +
                      "line 20 holds an end-of-file byte (26); a save would lose descriptions, so "
                      "every command that changes the board refuses it: remove the end-of-file "
                      "byte by hand\n" +
                      "slot 20: in use, but there is no BULLET20.BBS" + kMisreadSlot +
                      "slot 20: in use, but there is no BULLET20.CLR" + kMisreadSlot},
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
                      "slot 20: in use, but there is no BULLET20.BBS" + kMisreadSlot +
                      "slot 20: in use, but there is no BULLET20.CLR" + kMisreadSlot},
        // A line longer than the whole file should be: only the start of it is read.
        CheckCase{"data_file_with_a_line_of_700",
                  [](CheckedBoard& b) {
                    // 3 + 697 makes 700 characters. The first 30 are those of the proper line, so
                    // slot 1 reads as before and the menus are not out of date.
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
        // Settings read otherwise than the lines hold them judge neither the menus nor the ANSI
        // files: only the line ends are reported.
        CheckCase{"configuration_with_lf_line_ends",
                  [](CheckedBoard& b) {
                    b.WriteFile("KESMOR.CFG", "Y\nN\nOur board\n\n\n");
                    // Would be a finding on a board whose settings are read properly; its absence
                    // from the output shows that the check withholds judgement here.
                    b.RemoveFile("BULLET2.CLR");
                  },
                  "KESMOR.CFG has LF line ends, so it is read as one line; end each of its lines "
                  "with CR LF (sed -i 's/\\r*$/\\r/' KESMOR.CFG in the board directory), then run "
                  "kesmor check again\n"},
        CheckCase{"menus_of_another_table",
                  [](CheckedBoard& b) {
                    // The same three slots stay in use, so their files raise nothing, and the
                    // order of the descriptions in the menus is what differs.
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
                    // One byte more at the end is enough, so the comparison has to cover the full
                    // length and not just the expected start.
                    b.WriteFile("BULLETIN.BBS", b.ReadFile("BULLETIN.BBS") + "\x1a");
                  },
                  Stale("BULLETIN.BBS")},
        CheckCase{"one_menu_missing",
                  [](CheckedBoard& b) { b.RemoveFile("BULLETIN.BBS"); },
                  std::string("there is no BULLETIN.BBS beside the other menu") + kRunMenus},
        CheckCase{"a_board_that_never_had_menus",
                  [](CheckedBoard& b) {
                    b.RemoveFile("BULLETIN.BBS");
                    // With neither menu there is no finding, whereas a single missing one is
                    // reported: the menu that remains is what shows that the board uses them.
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
                      // BULLET9.CLR is not on the board yet and is created here. Slot 9 is free,
                      // so the file is reported for that and not for being read-only; NOTES.TXT
                      // and KESMOR.CFG are not reported either, as no command replaces them.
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
                    // The slot is in use, but with ANSI files off no command replaces its .CLR
                    // file, so its mode does not matter.
                    b.MakeReadOnly("BULLET2.CLR");
                  },
                  ""}),
    CaseName());

// KESMOR.CFG's line ends as its reading takes them: only CR ends a line, so a line feed in one of
// the five lines runs that line on over it. On a board of free slots and no menus nothing else
// is found.
struct LineEndCase {
  const char* name;
  std::string file;
  std::string finding;  // empty: none
};

void PrintTo(const LineEndCase& c, std::ostream* out) { *out << c.name; }

class ConfigurationLineEndsTest : public ::testing::TestWithParam<LineEndCase> {};

TEST_P(ConfigurationLineEndsTest, ALineFeedInTheFiveLinesIsReportedWithTheSedThatMendsIt) {
  TempBoard board;
  // All slots are free and no bulletin or menu exists, so whatever the settings are read as, just
  // the line ends can give a finding.
  board.WriteFile("KESMOR.DAT", testing::DataFileOf({}));
  board.WriteFile("KESMOR.CFG", GetParam().file);
  CapturedOutput output;
  const int status = CheckBoard(output.Context(board.board_path()));
  // The sed pattern takes off whatever CRs end a line and puts one back, so a line that already
  // ends with CR LF does not get a second CR. The doubled backslashes are C++ escapes; the output
  // has single ones.
  const std::string fix =
      "; end each of its lines with CR LF (sed -i 's/\\r*$/\\r/' KESMOR.CFG in the board "
      "directory), then run kesmor check again\n";
  EXPECT_EQ(output.out(), GetParam().finding.empty() ? "" : GetParam().finding + fix);
  EXPECT_EQ(status, GetParam().finding.empty() ? exit_status::kOk : exit_status::kFindings);
}

// Exactly as long as one block read from disk, so that a byte appended to it is the first of the
// next block.
const std::string kBlockOfN(DosTextFile::kReadBlock, 'n');

// The wording depends on what follows the line feed. With a CR later in the data the line "runs on
// over them to the next CR"; with none, the rest of the file is one line, as in lf_from_line_3. In
// lf_up_to_byte_26 the CR stands behind the end of the data, so it does not count.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConfigurationLineEndsTest,
    ::testing::Values(
        LineEndCase{"cr_lf", "Y\r\nN\r\nOur board\r\n0;44;33\r\n0;47;30\r\n", ""},
        LineEndCase{"one_line_cr_lf", "Y\r\n", ""}, LineEndCase{"empty", "", ""},
        LineEndCase{"cr_alone", "Y\rN\rOur board\r", ""},
        LineEndCase{"lf", "Y\nN\nOur board\n0;44;33\n0;47;30\n",
                    "KESMOR.CFG has LF line ends, so it is read as one line"},
        LineEndCase{"lf_without_the_last", "Y\nN",
                    "KESMOR.CFG has LF line ends, so it is read as one line"},
        LineEndCase{"one_line_lf", "Y\n", "KESMOR.CFG has LF line ends, so it is read as one line"},
        // The data ends at byte 26: what follows is no line.
        LineEndCase{"lf_up_to_byte_26", "Y\nN\x1a\r\n",
                    "KESMOR.CFG has LF line ends, so it is read as one line"},
        LineEndCase{"lf_after_byte_26", "Y\r\n\x1a\nN\n", ""},
        LineEndCase{"lf_after_the_fifth_line", "Y\r\nN\r\nOur board\r\n\r\n\r\nnotes\n", ""},
        LineEndCase{"lf_in_line_2_then_cr_lf", "Y\r\nN\nOur board\r\n\r\n\r\n",
                    "KESMOR.CFG has LF line ends, so its line 2 runs on over them to the next CR, "
                    "as one line"},
        LineEndCase{"lf_from_line_3", "Y\r\nN\r\nOur board\n0;44;33\n0;47;30\n",
                    "KESMOR.CFG has LF line ends, so from line 3 on it is read as one line"},
        // A colour with a line feed at its end.
        LineEndCase{"lf_ending_line_5", "Y\r\nN\r\nOur board\r\n0;44;33\r\n0;47;30\n",
                    "KESMOR.CFG has LF line ends, so from line 5 on it is read as one line"},
        // Past the 255 bytes a setting keeps, and past the first block read.
        LineEndCase{"lf_in_a_long_line", kBlockOfN + "\nY\r\n",
                    "KESMOR.CFG has LF line ends, so its line 1 runs on over them to the next CR, "
                    "as one line"},
        // A CR LF line end split between two blocks.
        LineEndCase{"cr_lf_across_blocks", kBlockOfN.substr(1) + "\r\nY\r\n", ""}),
    CaseName());

TEST(BoardCheckLockFileTest, AnotherUsersLockFileIsReportedWithItsOwner) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a file away";
  CheckedBoard board;
  // The lock file is made first as root's and then given away, so its owner is the one thing that
  // differs from a proper one.
  ASSERT_TRUE(BoardLock().Acquire(BoardDirectory(board.board_path())).taken());
  ASSERT_EQ(::chown((board.board_path() / kLockFileName).c_str(), 65534, 65534), 0);
  CapturedOutput output;
  EXPECT_EQ(CheckBoard(output.Context(board.board_path())), exit_status::kFindings);
  EXPECT_EQ(output.out(), std::string(kLockFault) +
                              "it belongs to user nobody, who is not one of the board's operators" +
                              kRemoveLock);
}

TEST(BoardCheckDirectoryTest, ADirectoryThatCannotBeOpenedIsOneLineOnStandardError) {
  TempBoard board;
  CapturedOutput output;
  // A name inside the test's own directory, so that it is certain not to exist.
  const std::filesystem::path missing = board.board_path() / "gone";
  EXPECT_EQ(CheckBoard(output.Context(missing)), 72);
  EXPECT_EQ(output.out(), "");
  EXPECT_EQ(output.err(), "kesmor: the board directory " + missing.string() + " does not exist\n");
}

// The board changed through a subcommand, as a script runs it: the status, the line on the error
// stream.
struct ChangeRun {
  int status;
  std::string err;
};

// The slots default to 0 for verbs that take none, such as kMenus and kRecover. What the command
// prints on standard output is dropped.
ChangeRun RunChange(const TempBoard& board, BoardChange::Verb verb, int first = 0, int second = 0) {
  BoardChange change;
  change.verb = verb;
  change.first = first;
  change.second = second;
  CapturedOutput output;
  const int status = RunBoardChange(output.Context(board.board_path()), change);
  return {status, output.err()};
}

// A case passes when change causes a finding and mend, the way out which that finding names,
// leaves none.
struct MendCase {
  const char* name;
  std::function<void(CheckedBoard&)> change;
  std::function<void(CheckedBoard&)> mend;  // what the finding says clears it
};

void PrintTo(const MendCase& c, std::ostream* out) { *out << c.name; }

void RunMenus(CheckedBoard& board) {
  const ChangeRun run = RunChange(board, BoardChange::Verb::kMenus);
  EXPECT_EQ(run.status, exit_status::kOk) << run.err;
}

// The command config-misread's fix gives, run in the board directory.
void SedTheConfiguration(CheckedBoard& board) {
  // Runs in a shell, with the path in single quotes and the doubled backslashes reduced to the \r
  // that sed expects. The -i without a suffix is the GNU form of the option.
  const std::string command =
      "cd '" + board.board_path().string() + "' && sed -i 's/\\r*$/\\r/' KESMOR.CFG";
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(board.ReadFile("KESMOR.CFG"), "Y\r\nN\r\nOur board\r\n\r\n\r\n");
}

class BoardCheckMendTest : public ::testing::TestWithParam<MendCase> {};

TEST_P(BoardCheckMendTest, WhatTheFindingNamesLeavesTheCheckClean) {
  CheckedBoard board;
  GetParam().change(board);
  {
    CapturedOutput output;
    // Without a finding at the start the clean check at the end would prove nothing, so the test
    // stops here if there is none.
    ASSERT_EQ(CheckBoard(output.Context(board.board_path())), exit_status::kFindings);
  }
  GetParam().mend(board);
  CapturedOutput output;
  EXPECT_EQ(CheckBoard(output.Context(board.board_path())), exit_status::kOk);
  EXPECT_EQ(output.out(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BoardCheckMendTest,
    ::testing::Values(
        MendCase{"menus_of_another_table",
                 [](CheckedBoard& b) {
                   b.WriteFile("KESMOR.DAT", testing::DataFileOf({"Two", "One", "Three"}));
                 },
                 RunMenus},
        MendCase{"one_menu_missing", [](CheckedBoard& b) { b.RemoveFile("BULLETIN.CLR"); },
                 RunMenus},
        MendCase{"a_short_line_in_the_table",
                 [](CheckedBoard& b) {
                   // The menus command saves the table as well, which pads the 12 characters to 30
                   // and keeps the new description.
                   b.WriteFile("KESMOR.DAT", DataFileBytes().replace(64, 30, "Short notice"));
                 },
                 RunMenus},
        MendCase{"bytes_after_line_20",
                 [](CheckedBoard& b) { b.WriteFile("KESMOR.DAT", DataFileBytes() + "\x1a"); },
                 RunMenus},
        MendCase{"lf_line_ends",
                 [](CheckedBoard& b) {
                   std::string bytes = DataFileBytes();
                   // Without a CR the whole table is one line. The commands refuse to save such a
                   // table, so the mend writes the file anew and does not run the menus command.
                   std::erase(bytes, '\r');
                   b.WriteFile("KESMOR.DAT", bytes);
                 },
                 [](CheckedBoard& b) { b.WriteFile("KESMOR.DAT", DataFileBytes()); }},
        MendCase{
            "an_ansi_menu_with_ansi_files_off_removed",
            [](CheckedBoard& b) { b.WriteFile("KESMOR.CFG", "N\r\nN\r\nOur board\r\n\r\n\r\n"); },
            [](CheckedBoard& b) { b.RemoveFile("BULLETIN.CLR"); }},
        MendCase{
            "an_ansi_menu_with_ansi_files_off_taken_up",
            [](CheckedBoard& b) { b.WriteFile("KESMOR.CFG", "N\r\nN\r\nOur board\r\n\r\n\r\n"); },
            [](CheckedBoard& b) {
              b.WriteFile("KESMOR.CFG", "Y\r\nN\r\nOur board\r\n\r\n\r\n");
              RunMenus(b);
            }},
        // The menus, left out while the settings were misread, are judged again and are those
        // of the mended KESMOR.CFG.
        MendCase{"lf_line_ends_of_the_configuration",
                 [](CheckedBoard& b) {
                   std::string bytes = b.ReadFile("KESMOR.CFG");
                   std::erase(bytes, '\r');
                   b.WriteFile("KESMOR.CFG", bytes);
                 },
                 SedTheConfiguration},
        MendCase{
            "an_lf_line_end_in_line_2_of_the_configuration",
            [](CheckedBoard& b) { b.WriteFile("KESMOR.CFG", "Y\r\nN\nOur board\r\n\r\n\r\n"); },
            SedTheConfiguration},
        MendCase{"a_read_only_bulletin", [](CheckedBoard& b) { b.MakeReadOnly("BULLET3.CLR"); },
                 [](CheckedBoard& b) {
                   std::filesystem::permissions(b.board_path() / "BULLET3.CLR",
                                                std::filesystem::perms::owner_write,
                                                std::filesystem::perm_options::add);
                 }}),
    CaseName());

// Root at work on another user's board works its files with that user's rights: a file of root's
// that the owner may not write is one the next command could not replace.
TEST(BoardCheckRightsTest, AFileTheBoardsOwnerMayNotWriteIsReportedWithTheUser) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give the board away";
  CheckedBoard board;
  for (const auto& entry : std::filesystem::directory_iterator(board.board_path())) {
    if (entry.path().filename() != "BULLET2.BBS") {
      // lchown changes an entry itself even where it is a symlink, whereas chown would change the
      // target. BULLET2.BBS is passed over and stays root's.
      ASSERT_EQ(::lchown(entry.path().c_str(), 65534, 65534), 0);
    }
  }
  // The directory is handed over too, and from then on the check weighs the files by what that
  // user may do, although root runs it.
  ASSERT_EQ(::chown(board.board_path().c_str(), 65534, 65534), 0);
  {
    CapturedOutput output;
    EXPECT_EQ(CheckBoard(output.Context(board.board_path())), exit_status::kFindings);
    EXPECT_EQ(output.out(),
              "BULLET2.BBS is not writable by user nobody, who does the board's work: the next "
              "command that replaces it fails; give it to that user (chown nobody) or let that "
              "user write it, by hand\n");
  }
  // The first way out the finding names, giving the file to the user. The second check then has to
  // be clean.
  ASSERT_EQ(::chown((board.board_path() / "BULLET2.BBS").c_str(), 65534, 65534), 0);
  CapturedOutput output;
  EXPECT_EQ(CheckBoard(output.Context(board.board_path())), exit_status::kOk);
  EXPECT_EQ(output.out(), "");
}

// A checked board that has run `menus` once: its history holds entry 1, keeping KESMOR.DAT and
// both menus.
class HistoryCheckedBoard : public CheckedBoard {
 public:
  HistoryCheckedBoard() {
    const ChangeRun run = RunChange(*this, BoardChange::Verb::kMenus);
    EXPECT_EQ(run.status, exit_status::kOk) << run.err;
    for (const auto& item : std::filesystem::directory_iterator(history())) {
      const std::string name = item.path().filename().string();
      // The file name goes on behind the entry's number with a part the test cannot foretell, so
      // the name is looked up by its prefix and kept for the cases.
      if (name.starts_with("entry-")) entry_ = name;
    }
    EXPECT_TRUE(entry_.starts_with("entry-1-")) << entry_;
  }

  std::filesystem::path history() const { return board_path() / kHistoryDirectoryName; }
  // Entry 1's manifest, by its name in the board.
  const std::string& entry() const { return entry_; }
  std::filesystem::path entry_path() const { return history() / entry_; }
  void WriteInHistory(const std::string& name, std::string_view bytes) const {
    WriteFile(std::string(kHistoryDirectoryName) + "/" + name, bytes);
  }
  std::vector<std::string> HistoryNames() const {
    std::vector<std::string> names;
    for (const auto& item : std::filesystem::directory_iterator(history())) {
      names.push_back(item.path().filename().string());
    }
    // Directory iteration has no defined order; sorted lists can be compared from one reading to
    // the next.
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  std::string entry_;
};

constexpr char kHistoryFault[] = ".KESMOR.kesmor-history is not the program's history directory: ";
// For a fault of the history directory itself; a fault of a single entry gets the other ending,
// since there a plain undo is what suffers.
constexpr char kMakesItsOwn[] =
    "; remove it by hand if you did not put it there (the program makes its own)\n";
constexpr char kPlainUndoStops[] =
    "; remove it by hand if you did not put it there (a plain undo stops at it)\n";

struct HistoryCheckCase {
  const char* name;
  // True where the case gives a file to another user, which chown allows just to root.
  bool needs_root;
  std::function<void(HistoryCheckedBoard&)> change;
  // The findings; "ENTRY" stands for entry 1's file name.
  std::string findings;
};

void PrintTo(const HistoryCheckCase& c, std::ostream* out) { *out << c.name; }

class HistoryCheckTest : public ::testing::TestWithParam<HistoryCheckCase> {};

TEST_P(HistoryCheckTest, ReportsWhatInTheHistoryIsNotTheProgramsAndChangesNothing) {
  const HistoryCheckCase& c = GetParam();
  if (c.needs_root && ::geteuid() != 0) GTEST_SKIP() << "needs root to give files away";
  HistoryCheckedBoard board;
  c.change(board);
  std::string findings = c.findings;
  // The entry's real name is known once the board exists, so the placeholder, 5 characters long,
  // is filled in here wherever it stands.
  for (std::size_t at; (at = findings.find("ENTRY")) != std::string::npos;) {
    findings.replace(at, 5, board.entry());
  }
  const auto before = board.Files();
  std::error_code ignored;
  // is_directory follows a symlink, hence the second test: a link in the history's place must not
  // be listed as if it were the history. The error code keeps a missing path from throwing, and a
  // plain file from being opened as a directory further on.
  const bool listed = std::filesystem::is_directory(board.history(), ignored) &&
                      !std::filesystem::is_symlink(board.history());
  const std::vector<std::string> history_before =
      listed ? board.HistoryNames() : std::vector<std::string>{};
  CapturedOutput output;
  const int status = CheckBoard(output.Context(board.board_path()));
  EXPECT_EQ(output.out(), findings);
  EXPECT_EQ(status, findings.empty() ? exit_status::kOk : exit_status::kFindings);
  EXPECT_EQ(output.err(), "");
  EXPECT_EQ(board.Files(), before);
  if (listed) {
    // Files that the check might add or remove inside the history show up here, where the history
    // is a real directory.
    EXPECT_EQ(board.HistoryNames(), history_before);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HistoryCheckTest,
    ::testing::Values(
        HistoryCheckCase{"clean", false, [](HistoryCheckedBoard&) {}, ""},
        HistoryCheckCase{
            "undone_and_done_again", false,
            [](HistoryCheckedBoard& b) {
              BoardChange undo;
              undo.verb = BoardChange::Verb::kUndo;
              // The board starts with entry 1 alone, so entries 2 and 3 can exist just because the
              // undo before has added them. The last two undos thus undo an undo, and the history
              // must stay free of findings throughout.
              for (std::uint64_t entry : {0, 2, 3}) {
                undo.entry = entry;
                CapturedOutput output;
                ASSERT_EQ(RunBoardChange(output.Context(b.board_path()), undo), exit_status::kOk)
                    << output.err();
              }
            },
            ""},
        HistoryCheckCase{"directory_is_a_symlink", false,
                         [](HistoryCheckedBoard& b) {
                           std::filesystem::rename(b.history(), b.board_path() / "elsewhere");
                           // The contents are intact under the new name and the link leads to
                           // them, so being a link is the one fault. The relative target is
                           // resolved from the board directory, where both names are.
                           std::filesystem::create_directory_symlink("elsewhere", b.history());
                         },
                         std::string(kHistoryFault) + "it is a symlink" + kMakesItsOwn},
        HistoryCheckCase{"directory_is_a_file", false,
                         [](HistoryCheckedBoard& b) {
                           // The directory is removed with its contents, as a file cannot be
                           // written under a name that a directory holds.
                           std::filesystem::remove_all(b.history());
                           b.WriteFile(kHistoryDirectoryName, "");
                         },
                         std::string(kHistoryFault) + "it is a file" + kMakesItsOwn},
        HistoryCheckCase{"directory_of_another_user", true,
                         [](HistoryCheckedBoard& b) {
                           ASSERT_EQ(::chown(b.history().c_str(), 65534, 65534), 0);
                         },
                         std::string(kHistoryFault) + "it belongs to user nobody" + kMakesItsOwn},
        HistoryCheckCase{
            "directory_others_may_write", false,
            [](HistoryCheckedBoard& b) { ASSERT_EQ(::chmod(b.history().c_str(), 0770), 0); },
            std::string(kHistoryFault) + "group or others may write it" + kMakesItsOwn},
        HistoryCheckCase{"entry_out_of_shape", false,
                         [](HistoryCheckedBoard& b) {
                           std::string bytes =
                               b.ReadFile(std::string(kHistoryDirectoryName) + "/" + b.entry());
                           // Flipping the lowest bit turns one digit into its neighbour, such as 4
                           // into 5, and leaves the length alone, so nothing but the checksum can
                           // tell.
                           bytes[bytes.size() - 3] ^= 1;  // a digit of the commit's checksum
                           b.WriteInHistory(b.entry(), bytes);
                         },
                         std::string("history entry 1 (.KESMOR.kesmor-history/ENTRY) does not "
                                     "hold together (its header, checksums or names)") +
                             kPlainUndoStops},
        HistoryCheckCase{"entry_too_large", false,
                         [](HistoryCheckedBoard& b) {
                           // One byte above the limit. The size is what gets reported, and not
                           // that the contents are mere line feeds.
                           b.WriteInHistory(b.entry(), std::string(kMaxJournalSize + 1, '\n'));
                         },
                         std::string("history entry 1 (.KESMOR.kesmor-history/ENTRY) is larger "
                                     "than any entry the program writes") +
                             kPlainUndoStops},
        HistoryCheckCase{"entry_of_another_user", true,
                         [](HistoryCheckedBoard& b) {
                           ASSERT_EQ(::chown(b.entry_path().c_str(), 65534, 65534), 0);
                         },
                         std::string("history entry 1 (.KESMOR.kesmor-history/ENTRY) is not the "
                                     "program's own: it belongs to user nobody") +
                             kPlainUndoStops},
        HistoryCheckCase{"entry_with_a_second_link", false,
                         [](HistoryCheckedBoard& b) {
                           // The second name lies outside the history, so it does not add a stray
                           // file there and the link count is the single fault.
                           std::filesystem::create_hard_link(b.entry_path(),
                                                             b.board_path() / "NOTES.LNK");
                         },
                         std::string("history entry 1 (.KESMOR.kesmor-history/ENTRY) is not the "
                                     "program's own: it has a second name (a hard link)") +
                             kPlainUndoStops},
        HistoryCheckCase{
            "entry_others_may_write", false,
            [](HistoryCheckedBoard& b) { ASSERT_EQ(::chmod(b.entry_path().c_str(), 0606), 0); },
            std::string("history entry 1 (.KESMOR.kesmor-history/ENTRY) is not the "
                        "program's own: group or others may write it") +
                kPlainUndoStops},
        HistoryCheckCase{"entry_is_a_symlink", false,
                         [](HistoryCheckedBoard& b) {
                           // The entry is moved out and linked back by an absolute path. Its
                           // contents can still be reached and are unchanged, yet a link in its
                           // place is refused.
                           std::filesystem::rename(b.entry_path(), b.board_path() / "NOTES.ENT");
                           std::filesystem::create_symlink(b.board_path() / "NOTES.ENT",
                                                           b.entry_path());
                         },
                         std::string("history entry 1 (.KESMOR.kesmor-history/ENTRY) is not the "
                                     "program's own: it is a symlink") +
                             kPlainUndoStops},
        HistoryCheckCase{"originals_of_no_entry", false,
                         [](HistoryCheckedBoard& b) {
                           b.WriteInHistory("4-KESMOR.DAT", "dropped");
                           // No entry 4 exists, so both files belong to nothing. They are written
                           // in one order and expected in the other, which shows that the finding
                           // sorts the names.
                           b.WriteInHistory("4-BULLET2.BBS", "dropped");
                         },
                         "originals in the history that no entry names: "
                         ".KESMOR.kesmor-history/4-BULLET2.BBS, "
                         ".KESMOR.kesmor-history/4-KESMOR.DAT; kesmor recover removes them\n"},
        HistoryCheckCase{"originals_of_no_entry_beside_a_refused_one", false,
                         [](HistoryCheckedBoard& b) {
                           b.WriteInHistory("4-KESMOR.DAT", "dropped");
                           // Making the entry writable for the group is enough to have it refused.
                           // The advice on the stray original then gains a condition, because
                           // recover holds back while an entry in the history is refused.
                           ASSERT_EQ(::chmod(b.entry_path().c_str(), 0660), 0);
                         },
                         std::string("history entry 1 (.KESMOR.kesmor-history/ENTRY) is not the "
                                     "program's own: group or others may write it") +
                             kPlainUndoStops +
                             "originals in the history that no entry names: "
                             ".KESMOR.kesmor-history/4-KESMOR.DAT; kesmor recover removes them "
                             "once every entry in the history is one it trusts\n"},
        HistoryCheckCase{
            "original_its_entry_lost", false,
            [](HistoryCheckedBoard& b) { std::filesystem::remove(b.history() / "1-BULLETIN.CLR"); },
            "history entry 1 has lost the original of BULLETIN.CLR it keeps: "
            ".KESMOR.kesmor-history/1-BULLETIN.CLR; undo 1 refuses until it is put "
            "back: remove entry 1's files from the history by hand if it is not\n"},
        HistoryCheckCase{"files_not_the_programs", false,
                         [](HistoryCheckedBoard& b) {
                           b.WriteInHistory("NOTES.TXT", "mine");
                           // Has the form of an original and the number of an existing entry, but
                           // entry 1 does not keep that file, so the form of the name alone does
                           // not suffice.
                           b.WriteInHistory("1-BULLET7.BBS", "not kept by entry 1");
                           std::filesystem::create_directory(b.history() / "5-TFILE");
                           // Looks like an entry but has a leading zero and a control byte. The
                           // finding shows that byte as the four characters \x1b, and the names
                           // come in byte order, capitals before small letters.
                           b.WriteInHistory("entry-01-5\x1b", "");
                         },
                         "a file in the history that is not the program's: "
                         ".KESMOR.kesmor-history/1-BULLET7.BBS; move it out of the history by "
                         "hand: the program makes no such file there\n"
                         "a file in the history that is not the program's: "
                         ".KESMOR.kesmor-history/5-TFILE; move it out of the history by hand: the "
                         "program makes no such file there\n"
                         "a file in the history that is not the program's: "
                         ".KESMOR.kesmor-history/NOTES.TXT; move it out of the history by hand: "
                         "the program makes no such file there\n"
                         "a file in the history that is not the program's: "
                         ".KESMOR.kesmor-history/entry-01-5\\x1b; move it out of the history by "
                         "hand: the program makes no such file there\n"}),
    CaseName());

TEST(HistoryCheckMendTest, RecoverRemovesTheOriginalsNoEntryNamesAndTheCheckIsClean) {
  HistoryCheckedBoard board;
  board.WriteInHistory("4-KESMOR.DAT", "dropped");
  const ChangeRun run = RunChange(board, BoardChange::Verb::kRecover);
  EXPECT_EQ(run.status, exit_status::kOk) << run.err;
  CapturedOutput output;
  EXPECT_EQ(CheckBoard(output.Context(board.board_path())), exit_status::kOk);
  EXPECT_EQ(output.out(), "");
  // Recover must take the stray file and nothing else, so the count guards the files that entry 1
  // still needs for its undo.
  EXPECT_EQ(board.HistoryNames().size(), 4u);  // entry 1 and the three originals it keeps
}

TEST(HistoryCheckJsonTest, AHistoryFindingNamesTheFileByItsPathInTheBoard) {
  HistoryCheckedBoard board;
  board.WriteInHistory("NOTES.TXT", "mine");
  CapturedOutput output;
  EXPECT_EQ(CheckBoard(output.Context(board.board_path()), /*json=*/true), exit_status::kFindings);
  // Pins the bytes of the report, line breaks included; where the plain output joins text and fix
  // with a semicolon, JSON keeps them as two members.
  EXPECT_EQ(output.out(),
            "{\"findings\":[\n"
            "{\"kind\":\"history-other\",\"file\":\".KESMOR.kesmor-history/NOTES.TXT\",\"slot\":"
            "null,\"text\":\"a file in the history that is not the program's: "
            ".KESMOR.kesmor-history/NOTES.TXT\",\"fix\":\"move it out of the history by hand: "
            "the program makes no such file there\"}\n"
            "]}\n");
}

// A JSON value read back from the report: null, a whole number, a string, an array or an object,
// which is all the report holds.
struct Json {
  enum class Type { kNull, kNumber, kString, kArray, kObject };
  Type type = Type::kNull;
  long number = 0;
  std::string text;
  // Runs parallel to items, keys[i] naming items[i]; for an array it stays empty.
  std::vector<std::string> keys;  // an object's, one for each of its items
  std::vector<Json> items;

  const Json& operator[](std::string_view key) const {
    // A lookup that fails records the failure and still returns a reference that stays valid, so a
    // chain such as value["a"].text goes on with an empty value instead of crashing.
    static const Json kMissing{};
    for (std::size_t i = 0; i < keys.size(); ++i) {
      if (keys[i] == key) return items[i];
    }
    ADD_FAILURE() << "no member " << key;
    return kMissing;
  }
};

// Reads JSON text strictly: a value anything else follows, or a string escape beyond \u007f, is
// no JSON.
class JsonReader {
 public:
  // Keeps a view, not a copy, so the text must outlive the reader. The Json values hold strings of
  // their own and may outlive both.
  explicit JsonReader(std::string_view text) : text_(text) {}

  std::optional<Json> ReadAll() {
    Json value;
    if (!Value(&value)) return std::nullopt;
    SkipSpace();
    // Anything but white space behind the first value makes the whole text invalid.
    if (at_ != text_.size()) return std::nullopt;
    return value;
  }

 private:
  void SkipSpace() {
    while (at_ < text_.size() && std::string_view(" \t\r\n").find(text_[at_]) != std::string::npos)
      ++at_;
  }
  // Skips white space and consumes the character just when it is the next one. On a mismatch
  // nothing else is consumed, so callers can try one character after another.
  bool Take(char c) {
    SkipSpace();
    if (at_ < text_.size() && text_[at_] == c) {
      ++at_;
      return true;
    }
    return false;
  }
  bool Value(Json* value) {
    SkipSpace();
    // The value keeps its default type, kNull, so there is nothing to set.
    if (text_.substr(at_, 4) == "null") {
      at_ += 4;
      return true;
    }
    if (Take('"')) {
      value->type = Json::Type::kString;
      return String(&value->text);
    }
    if (Take('[')) {
      value->type = Json::Type::kArray;
      // The empty array is settled first, because the loop demands a value after the bracket and
      // after each comma; "[1,]" is therefore rejected.
      if (Take(']')) return true;
      do {
        // The pointer stays good during the recursion, since the nested call adds to the new
        // element's own items and not to this vector.
        if (!Value(&value->items.emplace_back())) return false;
      } while (Take(','));
      return Take(']');
    }
    if (Take('{')) {
      value->type = Json::Type::kObject;
      if (Take('}')) return true;
      do {
        // The steps run from left to right and stop at the first failure: quote, key, colon,
        // value. A key left without an item by a failure is not seen by anyone, as ReadAll then
        // returns no value.
        if (!Take('"') || !String(&value->keys.emplace_back()) || !Take(':') ||
            !Value(&value->items.emplace_back()))
          return false;
      } while (Take(','));
      return Take('}');
    }
    const std::size_t start = at_;
    while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') ++at_;
    // No digit means that none of the known forms fits. This is also where the end of the text, a
    // minus sign, true and false are turned down.
    if (at_ == start) return false;
    value->type = Json::Type::kNumber;
    value->number = std::stol(std::string(text_.substr(start, at_ - start)));
    return true;
  }
  // Starts behind the opening quote, which the caller has taken, and returns true once the closing
  // one is consumed.
  bool String(std::string* out) {
    while (at_ < text_.size()) {
      const char c = text_[at_++];
      if (c == '"') return true;
      // JSON does not allow raw control characters in a string. The cast matters where char is
      // signed: a UTF-8 byte such as 0xC3 would be negative there and be rejected as well.
      if (static_cast<unsigned char>(c) < 0x20) return false;
      if (c != '\\') {
        out->push_back(c);
        continue;
      }
      if (at_ >= text_.size()) return false;
      const char escape = text_[at_++];
      if (escape == '"' || escape == '\\' || escape == '/') {
        out->push_back(escape);
      } else if (escape == 'u' && at_ + 4 <= text_.size()) {
        const unsigned long code = std::stoul(std::string(text_.substr(at_, 4)), nullptr, 16);
        if (code > 0x7f) return false;
        out->push_back(static_cast<char>(code));
        at_ += 4;
      } else {
        return false;
      }
    }
    // The text ended before the closing quote.
    return false;
  }

  std::string_view text_;
  std::size_t at_ = 0;
};

TEST(BoardCheckJsonTest, TheFindingsAreOneObjectWithEachFindingsPartsAndUtf8Names) {
  CheckedBoard board;
  board.MakeReadOnly("BULLET3.BBS");
  board.WriteFile(".Bülten\x1b.kesmor-journal-1", "");
  CapturedOutput output;
  EXPECT_EQ(CheckBoard(output.Context(board.board_path()), /*json=*/true), exit_status::kFindings);
  EXPECT_EQ(output.err(), "");
  const std::optional<Json> report = JsonReader(output.out()).ReadAll();
  ASSERT_TRUE(report) << output.out();
  ASSERT_EQ(report->type, Json::Type::kObject);
  EXPECT_EQ(report->keys, std::vector<std::string>{"findings"});
  const Json& findings = (*report)["findings"];
  ASSERT_EQ(findings.type, Json::Type::kArray);
  ASSERT_EQ(findings.items.size(), 2u);

  // After a stopped run recover's finding comes first.
  const Json& read_only = findings.items[1];
  // The members are compared in their order too, not just by name.
  EXPECT_EQ(read_only.keys, (std::vector<std::string>{"kind", "file", "slot", "text", "fix"}));
  EXPECT_EQ(read_only["kind"].text, "read-only");
  EXPECT_EQ(read_only["file"].text, "BULLET3.BBS");
  EXPECT_EQ(read_only["slot"].type, Json::Type::kNumber);
  EXPECT_EQ(read_only["slot"].number, 3);
  EXPECT_EQ(read_only["text"].text,
            "BULLET3.BBS is read-only: the next command that replaces it fails");
  EXPECT_EQ(read_only["fix"].text, "make it writable (chmod u+w)");

  const Json& journal = findings.items[0];
  EXPECT_EQ(journal["kind"].text, "journal");
  // The ü passes as UTF-8, while the control byte was made printable before it became JSON: after
  // parsing, the string holds a backslash, an x and two digits.
  EXPECT_EQ(journal["file"].text, ".Bülten\\x1b.kesmor-journal-1");
  // A file that belongs to no slot has null here, which keeps it apart from a slot number.
  EXPECT_EQ(journal["slot"].type, Json::Type::kNull);
  EXPECT_EQ(journal["text"].text, "an unfinished unit's journal: .Bülten\\x1b.kesmor-journal-1");
  EXPECT_EQ(journal["fix"].text, "run kesmor recover");
}

TEST(BoardCheckJsonTest, ACleanBoardIsAnEmptyListAndStatusZero) {
  CheckedBoard board;
  CapturedOutput output;
  EXPECT_EQ(CheckBoard(output.Context(board.board_path()), /*json=*/true), exit_status::kOk);
  // An empty list stays on one line, unlike a filled one, which has a line for each finding.
  EXPECT_EQ(output.out(), "{\"findings\":[]}\n");
}

// A table the reading would misread is never saved: every description stays for the operator to
// mend by hand.
TEST(MisreadTableTest, AChangeOnATableWithLfLineEndsIsRefusedAndNothingChanges) {
  // One verb moves bulletins and the other merely writes the table and menus anew; both save the
  // table, so both have to refuse.
  for (BoardChange::Verb verb : {BoardChange::Verb::kSwap, BoardChange::Verb::kMenus}) {
    CheckedBoard board;
    std::string bytes = DataFileBytes();
    std::erase(bytes, '\r');
    board.WriteFile("KESMOR.DAT", bytes);
    const auto before = board.Files();
    const ChangeRun run = RunChange(board, verb, 1, 2);
    EXPECT_EQ(run.status, exit_status::kRefused);
    EXPECT_EQ(run.err,
              "kesmor: KESMOR.DAT line 1 holds a line feed: a save would lose descriptions, so "
              "nothing was changed (kesmor check tells what to mend)\n");
    // The refusal must come before the first write, so neither the bulletins nor the menus may
    // have changed.
    EXPECT_EQ(board.Files(), before);
  }
}

TEST(MisreadTableTest, AnEndOfFileByteBeforeTheEndOfLine20IsRefused) {
  CheckedBoard board;
  board.WriteFile("KESMOR.DAT", DataFileBytes().replace(40, 1, "\x1a"));
  const auto before = board.Files();
  const ChangeRun run = RunChange(board, BoardChange::Verb::kSwap, 1, 2);
  EXPECT_EQ(run.status, exit_status::kRefused);
  EXPECT_EQ(run.err,
            "kesmor: KESMOR.DAT line 2 holds an end-of-file byte (26): a save would lose "
            "descriptions, so nothing was changed (kesmor check tells what to mend)\n");
  EXPECT_EQ(board.Files(), before);
}

// Shapes a save mends without loss are read and saved as before.
TEST(MisreadTableTest, ASwapOnATableWithCrOnlyLineEndsIsDoneAndSavedWithCrLf) {
  CheckedBoard board;
  std::string bytes = DataFileBytes();
  std::erase(bytes, '\n');
  board.WriteFile("KESMOR.DAT", bytes + "\x1a trailing");
  const ChangeRun run = RunChange(board, BoardChange::Verb::kSwap, 1, 2);
  EXPECT_EQ(run.status, exit_status::kOk) << run.err;
  EXPECT_EQ(board.ReadFile("KESMOR.DAT"), testing::DataFileOf({"Two", "One", "Three"}));
  // The swap exchanges the files along with the descriptions: the constructor wrote each file's
  // name into it, so slot 1's file now holds the name of slot 2's.
  EXPECT_EQ(board.ReadFile("BULLET1.BBS"), "BULLET2.BBS\r\n");
}
}  // namespace
}  // namespace kesmor
