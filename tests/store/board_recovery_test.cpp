/*
 * Puts made-up journals, kept originals and half-written files on a temporary board, runs recovery
 * on it, and checks the files that remain or the ProgramEnd that stops it. One table pairs a board
 * before recovery with the exact board after it; a second lists plants that must be refused with
 * an exact report and an unchanged board. Single tests put a FaultyFileSystem under the board to
 * make a listing, a put-back or a directory sync fail. The last two run the whole program on a
 * HeadlessMachine, so that recovery is seen in its place before the table is read.
 */
#include "store/board_recovery.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <map>
#include <string>
#include <tuple>

#include "store/board_history.h"
#include "store/hidden_names.h"
#include "store/unit_journal.h"
#include "support/faulty_file_system.h"
#include "support/headless.h"

namespace kesmor::testing {
namespace {

using Board = std::map<std::string, std::string>;
using Kind = JournalRecord::Kind;

constexpr std::uint64_t kNonce = 0x5EEDF00D5EEDF00D;
constexpr char kJournal[] = ".KESMOR.kesmor-journal-1";
// A kept name carries the name of its original between the dot and the suffix. A record that pairs
// an original with the kept name of another file is refused.
constexpr char kKeptName[] = ".BULLET3.BBS.kesmor-kept-1";
// Files are given to this owner only in cases that run as root, so it differs from the running
// user there.
constexpr uid_t kNobody = 65534;

// A journal as a unit of this board writes it.
std::string JournalOf(const std::vector<JournalRecord>& records, std::uint64_t nonce = kNonce) {
  // The nonce goes into the header and again into each line, so a line taken from another unit's
  // journal does not fit under this header.
  std::string bytes = JournalHeader(nonce);
  for (const JournalRecord& record : records) bytes += JournalLine(record, nonce);
  return bytes;
}

// The record of an original kept by this user, a regular file of mode 0644.
JournalRecord Kept(const std::string& name, const std::string& kept, mode_t mode = 0100644) {
  // The mode is a whole st_mode: 0100000 for a regular file plus the permissions 0644. The owner
  // is the effective user because the test's own files belong to it.
  return {Kind::kKept, name, kept, ::geteuid(), mode};
}

// Without a commit record the kept file goes back to BULLET3.BBS; with one it is removed.
const JournalRecord kKeep3 = Kept("BULLET3.BBS", kKeptName);
// A new file has no original, so the kept name stays empty. Rolling back removes TEMP.BBS; a
// commit leaves it.
const JournalRecord kNewTemp = {Kind::kNew, "TEMP.BBS", ""};
// It names no file: its presence alone turns recovery from rolling back to finishing the clean-up.
const JournalRecord kCommit = {Kind::kCommitted, "", ""};

// Hidden files are in the picture too, so an expected board without the journal also demands that
// recovery removed it. The map makes the comparison independent of the listing's order.
Board Picture(const TempBoard& board) {
  Board files;
  for (const auto& [name, bytes] : board.Files()) files[name] = bytes;
  return files;
}

// Every entry of the board with its bytes (a link: what it points to), mode and owner; but the
// lock file, which the start makes before recovery and leaves (as TempBoard::Files does).
using Entry = std::tuple<std::string, mode_t, uid_t>;
// Stricter than Picture: a change of mode or owner, or a file turned into a link, makes two
// snapshots differ even where the bytes agree.
std::map<std::string, Entry> Snapshot(const TempBoard& board) {
  std::map<std::string, Entry> entries;
  for (const auto& item : std::filesystem::directory_iterator(board.board_path())) {
    const std::string name = item.path().filename().string();
    // The history directory is passed over as well, so nothing that happens to it shows in a
    // comparison.
    if (name == kLockFileName || name == kHistoryDirectoryName) continue;
    // lstat describes the link and not its target, which matters for the journal name planted as a
    // link to /etc/passwd.
    struct stat info;
    EXPECT_EQ(::lstat(item.path().c_str(), &info), 0);
    // A link is read as text, such as "-> /etc/passwd", and its target is never opened.
    const std::string bytes = S_ISLNK(info.st_mode)
                                  ? "-> " + std::filesystem::read_symlink(item.path()).string()
                                  : board.ReadFile(name);
    entries[name] = {bytes, info.st_mode, info.st_uid};
  }
  return entries;
}

// chmod sets the mode exactly, whatever the umask. A failed ASSERT leaves only this helper: the
// test is marked as failed but runs on.
void Chmod(const TempBoard& board, const std::string& name, mode_t mode) {
  ASSERT_EQ(::chmod((board.board_path() / name).c_str(), mode), 0);
}

// lchown changes a link itself and not the file it points to; a group of -1 leaves the group as it
// is. Giving a file away needs root.
void Chown(const TempBoard& board, const std::string& name, uid_t owner) {
  ASSERT_EQ(::lchown((board.board_path() / name).c_str(), owner, static_cast<gid_t>(-1)), 0);
}

// Gives the owner as the expected report spells it: the account's name, or the bare number, such
// as "65534", on a system with no such account.
std::string UserName(uid_t owner) {
  const passwd* entry = ::getpwuid(owner);
  return entry != nullptr ? entry->pw_name : std::to_string(owner);
}

// The board after is the complete set of files, so a leftover that recovery fails to remove breaks
// the case as surely as a lost file.
struct RecoveryCase {
  std::string name;
  Board before;
  Board after;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of its raw
// bytes.
void PrintTo(const RecoveryCase& c, std::ostream* os) { *os << c.name; }

class BoardRecoveryTest : public ::testing::TestWithParam<RecoveryCase> {};

TEST_P(BoardRecoveryTest, LeavesTheBoardAsBeforeOrAfterItsLastUnit) {
  const RecoveryCase& c = GetParam();
  TempBoard board;
  for (const auto& [name, bytes] : c.before) {
    board.WriteFile(name, bytes);
    // A umask of 002 could leave the journal at 0664, and a journal its group can write is
    // refused. The fixed mode also agrees with the 0100644 that Kept records.
    Chmod(board, name, 0644);
  }
  RecoverBoard(BoardDirectory(board.board_path()));
  EXPECT_EQ(Picture(board), c.after);
}

// Without a commit record, "old" goes back over "new" and the announced TEMP.BBS is removed; a
// kept file that is not there means its original never moved. With the record the new files stay
// and the kept ones go, except that a file set aside to return comes back either way. With no
// journal at all, a half-written new file is removed, a kept file whose original is gone
// (BULLET4.BBS) takes its name again, and one whose original is present (BULLET5.BBS) is dropped.
INSTANTIATE_TEST_SUITE_P(
    Journals, BoardRecoveryTest,
    ::testing::Values(
        RecoveryCase{"UncommittedIsRolledBack",
                     {{"BULLET3.BBS", "new"},
                      {kKeptName, "old"},
                      {"TEMP.BBS", "work"},
                      {kJournal, JournalOf({kKeep3, kNewTemp})}},
                     {{"BULLET3.BBS", "old"}}},
        RecoveryCase{"UncommittedWhoseKeepNeverHappened",
                     {{"BULLET3.BBS", "old"}, {kJournal, JournalOf({kKeep3, kNewTemp})}},
                     {{"BULLET3.BBS", "old"}}},
        RecoveryCase{"CommittedHasItsCleanUpFinished",
                     {{"BULLET3.BBS", "new"},
                      {kKeptName, "old"},
                      {"TEMP.BBS", "made"},
                      {kJournal, JournalOf({kKeep3, kNewTemp, kCommit})}},
                     {{"BULLET3.BBS", "new"}, {"TEMP.BBS", "made"}}},
        RecoveryCase{"CommittedWithCleanUpHalfDone",
                     {{"BULLET3.BBS", "new"}, {kJournal, JournalOf({kKeep3, kNewTemp, kCommit})}},
                     {{"BULLET3.BBS", "new"}}},
        RecoveryCase{"SetAsideReturnsEitherWay",
                     {{".TFILE.kesmor-kept-1", "stale"},
                      {kJournal, JournalOf({{Kind::kKeptToReturn, "TFILE", ".TFILE.kesmor-kept-1",
                                             ::geteuid(), 0100644},
                                            kCommit})}},
                     {{"TFILE", "stale"}}},
        // A record never synced announced a change never made.
        RecoveryCase{"TornLastRecordIsLeftOut",
                     {{"BULLET3.BBS", "old"},
                      {"TEMP.BBS", "theirs"},
                      {kJournal, JournalOf({}) + JournalLine(kNewTemp, kNonce).substr(0, 12)}},
                     {{"BULLET3.BBS", "old"}, {"TEMP.BBS", "theirs"}}},
        RecoveryCase{"JournalWrittenOnlyInPart",
                     {{"BULLET3.BBS", "old"}, {kJournal, "KESMOR UN"}},
                     {{"BULLET3.BBS", "old"}}},
        RecoveryCase{"LeftoversOfEveryKind",
                     {{"KESMOR.DAT", "table"},
                      {".KESMOR.DAT.kesmor-new-1", "half a table"},
                      {".BULLET4.BBS.kesmor-kept-2", "only copy of 4"},
                      {"BULLET5.BBS", "five"},
                      {".BULLET5.BBS.kesmor-kept-1", "older five"},
                      {".profile.new", "the operator's"},
                      {".NEWS.TXT.kesmor-new-1", "not a board file's"}},
                     {{"KESMOR.DAT", "table"},
                      {"BULLET4.BBS", "only copy of 4"},
                      {"BULLET5.BBS", "five"},
                      {".profile.new", "the operator's"},
                      {".NEWS.TXT.kesmor-new-1", "not a board file's"}}},
        // Names of no form of the program's own are someone else's, however like ours they look.
        RecoveryCase{"NamesOfNoFormOfOursStay",
                     {{"KESMOR.DAT", "table"},
                      {".KESMOR.DAT.new", "theirs"},
                      {".BULLET3.BBS.kesmor-copy", "theirs too"}},
                     {{"KESMOR.DAT", "table"},
                      {".KESMOR.DAT.new", "theirs"},
                      {".BULLET3.BBS.kesmor-copy", "theirs too"}}}),
    CaseName());

// A journal or hidden file that this user's program could not have written, and what the refusal
// says: the error, the place's second half, the file named and whether its owner is named.
struct PlantedCase {
  std::string name;
  // Runs inside the test, on a fresh board that already holds one leftover of the board's own.
  std::function<void(const TempBoard&)> plant;
  // Serves as the exit status and as the number in the report, where 5 appears as 005.
  int error;
  std::string step;
  std::string file;
  // Set where the plant must give a file to another user; without root the case is skipped.
  bool root_only = false;
  // When set, the report must end with a further line naming the owner.
  bool names_owner = false;
};

void PrintTo(const PlantedCase& c, std::ostream* os) { *os << c.name; }

// Writes the names for journals in the unchecked format, which JournalLine does not produce.
std::string Hex(std::string_view text) {
  std::string hex;
  // Unsigned, because a byte above 0x7F in a signed char would shift to a negative index.
  for (unsigned char c : text) {
    // High half first: "X" is 0x58 and becomes "58".
    hex += "0123456789ABCDEF"[c >> 4];
    hex += "0123456789ABCDEF"[c & 15];
  }
  return hex;
}

// The expected places sort the refusals: 0301 for contents that do not read as a unit's journal,
// 0303 for the journal's own owner, mode or second name, 0304 for names no unit would pair or use,
// 0305 for a hidden file's owner or mode, and 0306 for a read-only file in the way.
std::vector<PlantedCase> PlantedJournals() {
  // The lambdas capture this by value, since they run long after this function has returned.
  const std::string kept1 = ".BULLET1.BBS.kesmor-kept-1";
  return {
      // As planted against the format before checksums: each would have removed or replaced a file.
      {"UncheckedNewOfABulletin",
       [](const TempBoard& b) {
         b.WriteFile("BULLET1.BBS", "one");
         // With no commit record this unit would be rolled back, and rolling back a new file means
         // removing it: here the operator's bulletin.
         b.WriteFile(kJournal, "KESMOR UNIT 1\nnew " + Hex("BULLET1.BBS") + "\n");
       },
       162, "0301", kJournal},
      {"UncheckedCommittedKeepOfAReadOnlyFile",
       [](const TempBoard& b) {
         b.WriteFile("BULLET2.CLR", "two");
         b.MakeReadOnly("BULLET2.CLR");
         // Finishing a committed unit removes its kept files, so calling BULLET2.CLR the kept copy
         // of X would delete it.
         b.WriteFile(kJournal, "KESMOR UNIT 1\nkept " + Hex("X") + " " + Hex("BULLET2.CLR") +
                                   "\ncommitted\n");
       },
       162, "0301", kJournal},
      // Well formed and summed, but naming what no unit of the program names.
      {"KeptUnderAnotherFilesName",
       [](const TempBoard& b) {
         b.WriteFile("BULLET1.BBS", "one");
         b.MakeReadOnly("BULLET1.BBS");
         b.WriteFile("SRC", "theirs");
         // Rolling back would move SRC over BULLET1.BBS. The bulletin is read-only too, yet the
         // place is 0304 and not 0306: names are judged before the files they stand for.
         b.WriteFile(kJournal, JournalOf({Kept("BULLET1.BBS", "SRC")}));
       },
       5, "0304", kJournal},
      {"TheConfigurationKeptAsTheTable",
       [](const TempBoard& b) {
         b.WriteFile("KESMOR.CFG", "N\r\nN\r\nTitle\r\n");
         b.WriteFile("KESMOR.DAT", DataFileOf({"First"}));
         // Played, this would put the table in the configuration's place.
         b.WriteFile(kJournal, JournalOf({Kept("KESMOR.CFG", "KESMOR.DAT")}));
       },
       5, "0304", kJournal},
      {"TheConfigurationSetAside",
       [](const TempBoard& b) {
         b.WriteFile(".KESMOR.CFG.kesmor-kept-1", "Y\r\nY\r\nTheirs\r\n");
         // The kept name has the right form for its original, so the refusal rests on KESMOR.CFG
         // itself. A file set aside returns even after a commit, which would have installed these
         // settings.
         b.WriteFile(kJournal, JournalOf({{Kind::kKeptToReturn, "KESMOR.CFG",
                                           ".KESMOR.CFG.kesmor-kept-1", ::geteuid(), 0100644},
                                          kCommit}));
       },
       5, "0304", kJournal},
      {"KeptUnderTheKeptNameOfAnotherFile",
       [kept1](const TempBoard& b) {
         b.WriteFile("BULLET1.BBS", "one");
         b.WriteFile(".BULLET2.BBS.kesmor-kept-1", "two's original");
         // The kept name is well formed but belongs to BULLET2.BBS; played, it would put that
         // file's original over BULLET1.BBS.
         b.WriteFile(kJournal, JournalOf({Kept("BULLET1.BBS", ".BULLET2.BBS.kesmor-kept-1")}));
       },
       5, "0304", kJournal},
      {"TheJournalItself",
       [](const TempBoard& b) {
         b.WriteFile(kJournal, JournalOf({{Kind::kNew, kJournal, ""}}));
       },
       5, "0304", kJournal},
      {"AFileOutside",
       [](const TempBoard& b) {
         // A good record follows, so the bad one is not the last line, where a torn record is
         // merely left out.
         b.WriteFile(kJournal, JournalOf({{Kind::kNew, "../x", ""}, kNewTemp}));
       },
       162, "0301", kJournal},
      {"AFileOutsideByItsFullName",
       [](const TempBoard& b) {
         // Joining an absolute name to the board's path would drop the board's path altogether, so
         // such a name must not get as far as a file call.
         b.WriteFile(kJournal, JournalOf({{Kind::kNew, "/etc/x", ""}, kNewTemp}));
       },
       162, "0301", kJournal},
      // A unit's own records, but a file the running user may not write in the way.
      {"NewOfAReadOnlyFile",
       [](const TempBoard& b) {
         b.WriteFile("BULLET1.BBS", "one");
         b.MakeReadOnly("BULLET1.BBS");
         b.WriteFile(kJournal, JournalOf({{Kind::kNew, "BULLET1.BBS", ""}}));
       },
       5, "0306", "BULLET1.BBS"},
      {"PutBackOverAReadOnlyFile",
       [kept1](const TempBoard& b) {
         b.WriteFile("BULLET1.BBS", "one");
         b.MakeReadOnly("BULLET1.BBS");
         b.WriteFile(kept1, "someone's");
         // With this mode the kept file passes its own check, and the refusal comes from the
         // read-only target: 0306 and not 0305.
         Chmod(b, kept1, 0644);
         b.WriteFile(kJournal, JournalOf({Kept("BULLET1.BBS", kept1)}));
       },
       5, "0306", "BULLET1.BBS"},
      {"RemovalOfAReadOnlyKeptFile",
       [](const TempBoard& b) {
         b.WriteFile(".BULLET2.CLR.kesmor-kept-1", "two");
         b.MakeReadOnly(".BULLET2.CLR.kesmor-kept-1");
         // The recorded 0100444 is the mode of a read-only regular file, so the record suits the
         // kept file, and it is the removal called for by the commit that is refused.
         b.WriteFile(
             kJournal,
             JournalOf({Kept("BULLET2.CLR", ".BULLET2.CLR.kesmor-kept-1", 0100444), kCommit}));
       },
       5, "0306", ".BULLET2.CLR.kesmor-kept-1"},
      {"AKeptFileOpenToOthers",
       [kept1](const TempBoard& b) {
         b.WriteFile("BULLET1.BBS", "one");
         b.WriteFile(kept1, "anyone's");
         // Others may write at 0666, and it also differs from the 0100644 in the record.
         Chmod(b, kept1, 0666);
         b.WriteFile(kJournal, JournalOf({Kept("BULLET1.BBS", kept1)}));
       },
       5, "0305", kept1},
      // The records of another unit, or lines damaged before the last.
      {"AnotherUnitsRecords",
       [](const TempBoard& b) {
         b.WriteFile("TEMP.BBS", "work");
         // Two such lines, so that at least one stands before the last and cannot pass for a torn
         // end.
         b.WriteFile(kJournal, JournalHeader(kNonce) + JournalLine(kNewTemp, 7) +
                                   JournalLine({Kind::kNew, "TFILE", ""}, 7));
       },
       162, "0301", kJournal},
      {"ABadChecksumBeforeTheLastLine",
       [](const TempBoard& b) {
         b.WriteFile("TEMP.BBS", "work");
         std::string first = JournalLine(kNewTemp, kNonce);
         // Picking B when the character is already A makes sure that it changes; always writing A
         // would sometimes leave the line valid.
         first[first.size() - 2] = first[first.size() - 2] == 'A' ? 'B' : 'A';
         b.WriteFile(kJournal, JournalHeader(kNonce) + first + JournalLine(kCommit, kNonce));
       },
       162, "0301", kJournal},
      // Files this user's program did not write.
      {"AJournalWritableByOthers",
       [](const TempBoard& b) {
         b.WriteFile("TEMP.BBS", "work");
         b.WriteFile(kJournal, JournalOf({kNewTemp}));
         // The journal's contents are in order, so only the write bit for others can stop it; the
         // next case does the same with the group's.
         Chmod(b, kJournal, 0646);
       },
       5, "0303", kJournal},
      {"AJournalWritableByItsGroup",
       [](const TempBoard& b) {
         b.WriteFile("TEMP.BBS", "work");
         b.WriteFile(kJournal, JournalOf({kNewTemp}));
         Chmod(b, kJournal, 0664);
       },
       5, "0303", kJournal},
      // A further name of another board's journal: the program's journals have one name.
      {"AJournalWithASecondName",
       [](const TempBoard& b) {
         b.WriteFile("TEMP.BBS", "work");
         b.WriteFile(kJournal, JournalOf({kNewTemp}));
         // A hard link gives the one file a link count of 2, whichever of its names is looked at.
         ASSERT_EQ(
             ::link((b.board_path() / kJournal).c_str(), (b.board_path() / "ELSEWHER.JNL").c_str()),
             0);
       },
       5, "0303", kJournal},
      {"AJournalOfAnotherUser",
       [](const TempBoard& b) {
         b.WriteFile("TEMP.BBS", "work");
         b.WriteFile(kJournal, JournalOf({kNewTemp}));
         Chmod(b, kJournal, 0644);
         Chown(b, kJournal, kNobody);
       },
       5, "0303", kJournal, true, true},
      {"AKeptFileOfAnotherUser",
       [kept1](const TempBoard& b) {
         b.WriteFile("BULLET1.BBS", "one");
         b.WriteFile(kept1, "theirs");
         Chmod(b, kept1, 0644);
         Chown(b, kept1, kNobody);
         // The record claims the running user as owner while the file belongs to another, and the
         // report names the kept file, not the journal.
         b.WriteFile(kJournal, JournalOf({Kept("BULLET1.BBS", kept1)}));
       },
       5, "0305", kept1, true, true},
      {"ALeftoverOfAnotherUser",
       [](const TempBoard& b) {
         b.WriteFile("BULLET1.BBS", "one");
         b.WriteFile(".BULLET1.BBS.kesmor-new-1", "theirs");
         // There is no journal here: leftovers are checked for their owner before the sweep
         // removes them.
         Chown(b, ".BULLET1.BBS.kesmor-new-1", kNobody);
       },
       5, "0305", ".BULLET1.BBS.kesmor-new-1", true, true},
      {"ALinkOfAnotherUserUnderAJournalsName",
       [](const TempBoard& b) {
         // The refusal is 0305, as for a hidden file, and not the 0303 of a journal that was
         // examined as one.
         std::filesystem::create_symlink("/etc/passwd", b.board_path() / kJournal);
         Chown(b, kJournal, kNobody);
       },
       5, "0305", kJournal, true, true},
  };
}

class PlantedJournalTest : public ::testing::TestWithParam<PlantedCase> {};

// Plants the case, takes a snapshot, and expects recovery to end with exactly the case's status
// and report. The comparison at the end runs whether or not recovery threw.
TEST_P(PlantedJournalTest, IsNeverPlayedAndTheStartStopsWithNothingRemoved) {
  const PlantedCase& c = GetParam();
  if (c.root_only && ::geteuid() != 0) GTEST_SKIP() << "needs root to plant another's file";
  TempBoard board;
  // Leftovers of the board's own that recovery would remove, were it to go on.
  board.WriteFile(".KESMOR.DAT.kesmor-new-2", "half a table");
  c.plant(board);
  const auto before = Snapshot(board);
  try {
    RecoverBoard(BoardDirectory(board.board_path()));
    // Not FAIL, which would return before the snapshots are compared.
    ADD_FAILURE() << "played";
  } catch (const ProgramEnd& end) {
    // Room for three digits and the terminating zero.
    char error[4];
    std::snprintf(error, sizeof error, "%03d", c.error);
    std::string report = std::string("Runtime error ") + error + " at 0150:" + c.step +
                         ".\r\nUnfinished work on the board: see " +
                         (board.board_path() / c.file).string() + "\r\n";
    if (c.names_owner) {
      report += "It belongs to user " + UserName(kNobody) +
                ", not to the user running the "
                "program.\r\n";
    }
    EXPECT_EQ(end.status, c.error);
    EXPECT_EQ(end.report, report);
  }
  EXPECT_EQ(Snapshot(board), before);
}

INSTANTIATE_TEST_SUITE_P(Planted, PlantedJournalTest, ::testing::ValuesIn(PlantedJournals()),
                         CaseName());

TEST(BoardRecoveryFailureTest, AHugeSparseJournalIsRefusedUnread) {
  TempBoard board;
  board.WriteFile("BULLET1.BBS", "one");
  board.WriteFile(kJournal, JournalOf({{Kind::kNew, "BULLET1.BBS", ""}}));
  const std::filesystem::path journal = board.board_path() / kJournal;
  // Extends the file to 4294967296 bytes without writing them. That is 2 to the 32nd, which a
  // 32-bit size would take for 0; the LL keeps the shift itself from overflowing an int.
  ASSERT_EQ(::truncate(journal.c_str(), 4LL << 30), 0);
  FaultyFileSystem twin;
  try {
    RecoverBoard(BoardDirectory(board.board_path(), twin));
    ADD_FAILURE() << "played";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.report, "Runtime error 162 at 0150:0302.\r\nUnfinished work on the board: see " +
                              journal.string() + "\r\n");
  }
  // The size alone must decide: the file system's log holds no read at all. Had the journal been
  // played, BULLET1.BBS would have been removed as a new file.
  EXPECT_EQ(std::count(twin.log().begin(), twin.log().end(), "read"), 0);
  EXPECT_EQ(std::filesystem::file_size(journal), 4ULL << 30);
  EXPECT_EQ(board.ReadFile("BULLET1.BBS"), "one");
}

// Recovery's own listing of the directory fails after its first batch of names.
TEST(BoardRecoveryFailureTest, AListingThatFailsPartWayStopsTheStartWithNothingRemoved) {
  TempBoard board;
  board.WriteFile("BULLET3.BBS", "new");
  board.WriteFile(kKeptName, "old");
  Chmod(board, kKeptName, 0644);
  board.WriteFile(kJournal, JournalOf({kKeep3}));
  board.WriteFile(".KESMOR.DAT.kesmor-new-1", "half");
  const Board before = Picture(board);
  FaultyFileSystem twin;
  // Half a listing could show the kept file but not the journal. The kept file would then look
  // like a leftover beside a present BULLET3.BBS and be dropped, and with it the only copy of
  // "old".
  twin.FailListingAfter(1, EIO);
  try {
    RecoverBoard(BoardDirectory(board.board_path(), twin));
    ADD_FAILURE() << "recovered from half a listing";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.status, 162);
    // The report names the directory, since it was the listing that failed and no single file.
    EXPECT_EQ(end.report, "Runtime error 162 at 0150:0100.\r\nUnfinished work on the board: see " +
                              board.board_path().string() + "\r\n");
  }
  EXPECT_EQ(Picture(board), before);
}

TEST(BoardRecoveryFailureTest, AFailedPutBackStopsWithTheJournalLeftAndTheNextStartFinishes) {
  TempBoard board;
  board.WriteFile("BULLET3.BBS", "new");
  board.WriteFile(kKeptName, "old");
  Chmod(board, kKeptName, 0644);
  board.WriteFile(kJournal, JournalOf({kKeep3, kNewTemp}));
  FaultyFileSystem twin;
  twin.FailPutBacks(EIO);
  try {
    RecoverBoard(BoardDirectory(board.board_path(), twin));
    // FAIL returns at once: without the stop there is no half-done recovery for the second start
    // to finish.
    FAIL() << "a failed put-back was silent";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.report, "Runtime error 162 at 0150:0800.\r\nUnfinished work on the board: see " +
                              (board.board_path() / kJournal).string() + "\r\n");
  }
  // The journal must outlive the failure along with the kept original; the next start needs them
  // to finish the roll-back.
  EXPECT_TRUE(board.FileExists(kJournal));
  EXPECT_EQ(board.ReadFile(kKeptName), "old");

  // The same board again, now on the plain file system.
  RecoverBoard(BoardDirectory(board.board_path()));
  EXPECT_EQ(Picture(board), (Board{{"BULLET3.BBS", "old"}}));
}

TEST(BoardRecoveryFailureTest, AFailedDirectorySyncIsNeverSilent) {
  TempBoard board;
  board.WriteFile(".KESMOR.DAT.kesmor-new-1", "half");
  FaultyFileSystem untouched;
  {
    TempBoard copy;
    copy.WriteFile(".KESMOR.DAT.kesmor-new-1", "half");
    // A trial run on an equal board, only to learn at which call the first directory sync comes.
    // The two boards must hold the same files, or the count would point at another call.
    RecoverBoard(BoardDirectory(copy.board_path(), untouched));
  }
  const auto sync = std::find(untouched.log().begin(), untouched.log().end(), "syncdir");
  ASSERT_NE(sync, untouched.log().end());
  FaultyFileSystem twin;
  // Calls are counted from 1 and the log from 0: a sync at index 7 is call 8.
  twin.FailCall(static_cast<int>(sync - untouched.log().begin()) + 1, EIO);
  try {
    RecoverBoard(BoardDirectory(board.board_path(), twin));
    ADD_FAILURE() << "a failed sync was silent";
  } catch (const ProgramEnd& end) {
    EXPECT_TRUE(end.report.starts_with("Runtime error 162 at 0150:0901.")) << end.report;
  }
  // Nothing follows the failed sync, so recovery stopped right there.
  EXPECT_EQ(twin.log().back(), "syncdir");
}

TEST(BoardRecoveryStartupTest, TheTableIsReadOnlyAfterTheLastUnitIsRolledBack) {
  HeadlessMachine machine;
  machine.WriteFile("KESMOR.CFG", "N\r\nN\r\nTitle\r\n\r\n\r\n");
  // Stopped after its new KESMOR.DAT took the old one's place, before the commit record.
  const std::string old_table = DataFileOf({"First", "Second"});
  // The new table has its entries the other way round from the old one, so the first slot tells
  // which of them was read.
  machine.WriteFile("KESMOR.DAT", DataFileOf({"Second", "First"}));
  machine.WriteFile(".KESMOR.DAT.kesmor-kept-1", old_table);
  Chmod(machine, ".KESMOR.DAT.kesmor-kept-1", 0644);
  machine.WriteFile(kJournal, JournalOf({Kept("KESMOR.DAT", ".KESMOR.DAT.kesmor-kept-1")}));
  machine.keyboard().Type("x");
  const ProgramEnd end = machine.Run();
  EXPECT_EQ(end.status, 0);
  // Had the table been loaded before the roll-back, this slot would hold "Second".
  EXPECT_EQ(machine.program().session.table.slot(1), "First                         ");
  EXPECT_EQ(machine.FileNames(), (std::vector<std::string>{"KESMOR.CFG", "KESMOR.DAT"}));
  EXPECT_EQ(machine.ReadFile("KESMOR.DAT"), old_table);
}

// Run as root on a board that others may write: another user's journal and kept original, named
// for the board's own files, stop the start before anything is read or removed.
TEST(BoardRecoveryStartupTest, AJournalPlantedByAnotherUserInASharedDirectoryStopsTheStart) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to plant another's file";
  // With the sticky bit, others can add files but not rename or remove those they do not own;
  // without it they can do both. The start must stop the same way in each.
  for (const mode_t shared : {mode_t{01777}, mode_t{0777}}) {
    HeadlessMachine machine;
    ASSERT_EQ(::chmod(machine.board_path().c_str(), shared), 0);
    machine.WriteFile("KESMOR.CFG", "N\r\nN\r\nTitle\r\n\r\n\r\n");
    machine.WriteFile("KESMOR.DAT", DataFileOf({"First"}));
    machine.WriteFile("BULLET1.BBS", "root's bulletin");
    machine.WriteFile(".BULLET1.BBS.kesmor-kept-1", "the attacker's");
    // The record names the other user as the kept file's owner, so record and file agree, and it
    // is the journal's own owner that stops the start. Played, it would replace root's bulletin.
    machine.WriteFile(
        kJournal,
        JournalOf({{Kind::kKept, "BULLET1.BBS", ".BULLET1.BBS.kesmor-kept-1", kNobody, 0100644}}));
    for (const char* name : {kJournal, ".BULLET1.BBS.kesmor-kept-1"}) {
      Chmod(machine, name, 0644);
      Chown(machine, name, kNobody);
    }
    const auto before = Snapshot(machine);
    const ProgramEnd end = machine.Run();
    // Prints the directory's mode in octal to tell which round failed.
    EXPECT_EQ(end.status, 5) << std::oct << shared;
    EXPECT_EQ(end.report, "Runtime error 005 at 0150:0303.\r\nUnfinished work on the board: see " +
                              (machine.board_path() / kJournal).string() +
                              "\r\nIt belongs to user " + UserName(kNobody) +
                              ", not to the user running the program.\r\n");
    EXPECT_EQ(Snapshot(machine), before);
  }
}

}  // namespace
}  // namespace kesmor::testing
