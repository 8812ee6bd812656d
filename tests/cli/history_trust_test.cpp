// A history entry is acted on only as a journal is: the running user's regular file of one link,
// no write bits for group or others, within the journal's bound, its header and checksums whole
// and its records the entry its name gives. An entry planted or edited is never played, and
// never passed over by a plain undo; a history directory that is not the program's own is
// neither written nor read.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "store/board_history.h"
#include "store/unit_journal.h"
#include "support/headless.h"
#include "support/subcommand_run.h"

namespace kesmor::testing {
namespace {

constexpr uid_t kNobody = 65534;
namespace fs = std::filesystem;

std::string Bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Every entry below the directory: its bytes (a link: where it points), mode, owner and links.
std::map<std::string, std::string> Tree(const fs::path& directory) {
  std::map<std::string, std::string> tree;
  for (const auto& item : fs::recursive_directory_iterator(directory)) {
    const std::string name = item.path().lexically_relative(directory).string();
    if (name == ".KESMOR.kesmor-lock") continue;
    struct stat info;
    EXPECT_EQ(::lstat(item.path().c_str(), &info), 0) << name;
    std::string what = std::to_string(info.st_mode) + " " + std::to_string(info.st_uid) + " " +
                       std::to_string(info.st_nlink) + " ";
    if (S_ISLNK(info.st_mode)) {
      what += "-> " + fs::read_symlink(item.path()).string();
    } else if (S_ISREG(info.st_mode)) {
      what += Bytes(item.path());
    }
    tree[name] = what;
  }
  return tree;
}

// A board of two slots that has run two commands: entry 1 revised slot 1, entry 2 slot 2, each
// keeping its bulletin's original and KESMOR.DAT's.
class HistoryBoard : public TempBoard {
 public:
  explicit HistoryBoard(bool second = true) {
    WriteFile("KESMOR.CFG", "N\r\nN\r\nOur board\r\n\r\n\r\n");
    WriteFile("KESMOR.DAT", DataFileOf({"One", "Two"}));
    WriteFile("BULLET1.BBS", "one\r\n");
    WriteFile("BULLET2.BBS", "two\r\n");
    WriteFile("NEW1.TXT", "new one\r\n");
    WriteFile("NEW2.TXT", "new two\r\n");
    Run({"revise", "1", "--plain", "NEW1.TXT"});
    if (second) Run({"revise", "2", "--plain", "NEW2.TXT"});
  }

  fs::path history() const { return board_path() / kHistoryDirectoryName; }
  std::string HistoryPath(const std::string& file) const { return (history() / file).string(); }

  SubcommandEnd Run(const std::vector<std::string>& arguments) const {
    const SubcommandEnd end = RunSubcommand(KESMOR_BINARY, board_path(), arguments);
    EXPECT_EQ(end.status, 0) << end.errors;
    return end;
  }

  SubcommandEnd Undo(const std::vector<std::string>& entry = {}) const {
    std::vector<std::string> arguments{"undo"};
    arguments.insert(arguments.end(), entry.begin(), entry.end());
    return RunSubcommand(KESMOR_BINARY, board_path(), arguments);
  }
};

constexpr char kEntry2[] = "entry-2-645";
constexpr char kNotOurs[] = "is not the program's own (its owner, links or mode): nothing undone\n";
constexpr char kOutOfShape[] =
    "does not hold together (its header, checksums or names): nothing undone\n";

struct PlantCase {
  const char* name;
  bool needs_root;
  // Edits entry 2 of the board; gives the entry's file name after it.
  std::function<std::string(const HistoryBoard&, const fs::path& outside)> plant;
  std::string number;  // the entry the refusal names
  const char* why;
};

void PrintTo(const PlantCase& c, std::ostream* out) { *out << c.name; }

class PlantedEntryTest : public ::testing::TestWithParam<PlantCase> {};

// A plain undo stops at the newest entry it does not trust, naming its file; and undo of the
// entry behind it still checks that entry's files, which the newest unit changed.
TEST_P(PlantedEntryTest, IsNeverPlayedNorPassedOver) {
  const PlantCase& c = GetParam();
  if (c.needs_root && ::geteuid() != 0) GTEST_SKIP() << "needs root to give files away";
  const HistoryBoard board;
  const TempDirectory outside;
  const std::string file = c.plant(board, outside.path());
  const auto before = Tree(board.board_path());
  const auto outside_before = Tree(outside.path());

  const SubcommandEnd undo = board.Undo();
  EXPECT_EQ(undo.status, 65);
  EXPECT_EQ(undo.out, "");
  EXPECT_EQ(undo.errors,
            "kesmor: history entry " + c.number + " (" + board.HistoryPath(file) + ") " + c.why);
  EXPECT_EQ(Tree(board.board_path()), before);

  const SubcommandEnd named = board.Undo({c.number});
  EXPECT_EQ(named.status, 65);
  EXPECT_EQ(named.errors, undo.errors);

  const SubcommandEnd older = board.Undo({"1"});
  EXPECT_EQ(older.status, 65);
  EXPECT_EQ(older.errors, "kesmor: " + (board.board_path() / "KESMOR.DAT").string() +
                              " has changed since entry 1 (revise 1 --plain NEW1.TXT): another "
                              "file is under its name (a copy or a new file): nothing undone\n");
  EXPECT_EQ(Tree(board.board_path()), before);
  EXPECT_EQ(Tree(outside.path()), outside_before);
}

INSTANTIATE_TEST_SUITE_P(
    Plants, PlantedEntryTest,
    ::testing::Values(
        PlantCase{"ByteOfTheManifestChanged", false,
                  [](const HistoryBoard& b, const fs::path&) {
                    std::string bytes = Bytes(b.history() / kEntry2);
                    // A letter of the command's text, in hexadecimal: 'r' (72) becomes 's'.
                    const std::size_t at = bytes.find("7265766973652032");
                    EXPECT_NE(at, std::string::npos);
                    bytes[at + 1] = '3';
                    b.WriteFile(std::string(kHistoryDirectoryName) + "/" + kEntry2, bytes);
                    return std::string(kEntry2);
                  },
                  "2", kOutOfShape},
        PlantCase{"GivenToAnotherUser", true,
                  [](const HistoryBoard& b, const fs::path&) {
                    EXPECT_EQ(::chown((b.history() / kEntry2).c_str(), kNobody, kNobody), 0);
                    return std::string(kEntry2);
                  },
                  "2", kNotOurs},
        PlantCase{"WritableByTheGroup", false,
                  [](const HistoryBoard& b, const fs::path&) {
                    EXPECT_EQ(::chmod((b.history() / kEntry2).c_str(), 0620), 0);
                    return std::string(kEntry2);
                  },
                  "2", kNotOurs},
        PlantCase{"SymlinkToAGoodManifestElsewhere", false,
                  [](const HistoryBoard& b, const fs::path& outside) {
                    fs::rename(b.history() / kEntry2, outside / kEntry2);
                    fs::create_symlink(outside / kEntry2, b.history() / kEntry2);
                    return std::string(kEntry2);
                  },
                  "2", kNotOurs},
        PlantCase{"ASecondHardLink", false,
                  [](const HistoryBoard& b, const fs::path& outside) {
                    fs::create_hard_link(b.history() / kEntry2, outside / "linked");
                    return std::string(kEntry2);
                  },
                  "2", kNotOurs},
        PlantCase{"RenamedToAnotherNumber", false,
                  [](const HistoryBoard& b, const fs::path&) {
                    fs::rename(b.history() / kEntry2, b.history() / "entry-3-645");
                    return std::string("entry-3-645");
                  },
                  "3", kOutOfShape},
        PlantCase{"RenamedToOtherBytes", false,
                  [](const HistoryBoard& b, const fs::path&) {
                    fs::rename(b.history() / kEntry2, b.history() / "entry-2-1");
                    return std::string("entry-2-1");
                  },
                  "2", kOutOfShape},
        PlantCase{"GrownPastTheBound", false,
                  [](const HistoryBoard& b, const fs::path&) {
                    const std::string bytes = Bytes(b.history() / kEntry2);
                    b.WriteFile(std::string(kHistoryDirectoryName) + "/" + kEntry2,
                                bytes + std::string(kMaxJournalSize + 1 - bytes.size(), '\n'));
                    return std::string(kEntry2);
                  },
                  "2", "is larger than any entry the program writes: nothing undone\n"}),
    CaseName());

// An entry planted behind the newest one that is not trusted: undo of the older entry, whose files
// are as it left them, takes it back and leaves the planted file alone.
TEST(HistoryTrustTest, AnOlderTrustedEntryWhoseFilesStandIsUndoneBehindAPlantedOne) {
  const HistoryBoard board(/*second=*/false);
  // Entry 1's manifest, copied under entry 2's name: its records are entry 1's.
  fs::copy_file(board.history() / "entry-1-645", board.history() / kEntry2);
  const SubcommandEnd undo = board.Undo();
  EXPECT_EQ(undo.status, 65);
  EXPECT_EQ(undo.errors,
            "kesmor: history entry 2 (" + board.HistoryPath(kEntry2) + ") " + kOutOfShape);
  const std::string planted = Bytes(board.history() / kEntry2);

  const SubcommandEnd older = board.Undo({"1"});
  EXPECT_EQ(older.status, 0) << older.errors;
  EXPECT_EQ(older.out, "undid entry 1: revise 1 --plain NEW1.TXT\n");
  EXPECT_EQ(board.ReadFile("BULLET1.BBS"), "one\r\n");
  EXPECT_EQ(Bytes(board.history() / kEntry2), planted);
}

struct LostCase {
  const char* name;
  bool needs_root;
  // What the refusal says of the file under the original's name; empty for one that is gone.
  const char* why;
  std::function<void(const HistoryBoard&, const fs::path& original, const fs::path& outside)>
      replace;
};

void PrintTo(const LostCase& c, std::ostream* out) { *out << c.name; }

class LostOriginalTest : public ::testing::TestWithParam<LostCase> {};

TEST_P(LostOriginalTest, UndoRefusesNamingItAndMovesNothing) {
  const LostCase& c = GetParam();
  if (c.needs_root && ::geteuid() != 0) GTEST_SKIP() << "needs root to give files away";
  const HistoryBoard board(/*second=*/false);
  const TempDirectory outside;
  c.replace(board, board.history() / "1-BULLET1.BBS", outside.path());
  const auto before = Tree(board.board_path());
  const auto outside_before = Tree(outside.path());
  const SubcommandEnd undo = board.Undo();
  EXPECT_EQ(undo.status, 65);
  EXPECT_EQ(undo.errors,
            std::string(c.why).empty()
                ? "kesmor: the history has lost the original of BULLET1.BBS that entry 1 (revise "
                  "1 --plain NEW1.TXT) keeps (" +
                      board.HistoryPath("1-BULLET1.BBS") + "): nothing undone\n"
                : "kesmor: the original of BULLET1.BBS that entry 1 (revise 1 --plain NEW1.TXT) "
                  "keeps (" +
                      board.HistoryPath("1-BULLET1.BBS") + ") is not as it was kept: " + c.why +
                      ": nothing undone\n");
  EXPECT_EQ(Tree(board.board_path()), before);
  EXPECT_EQ(Tree(outside.path()), outside_before);
}

INSTANTIATE_TEST_SUITE_P(
    Replacements, LostOriginalTest,
    ::testing::Values(LostCase{"AnotherUsersFile", true, "its owner (root, now nobody)",
                               [](const HistoryBoard&, const fs::path& original, const fs::path&) {
                                 fs::remove(original);
                                 std::ofstream(original, std::ios::binary) << "one\r\n";
                                 EXPECT_EQ(::chown(original.c_str(), kNobody, kNobody), 0);
                               }},
                      LostCase{"ASymlink", false, "its type (now a symlink)",
                               [](const HistoryBoard&, const fs::path& original,
                                  const fs::path& outside) {
                                 fs::rename(original, outside / "original");
                                 fs::create_symlink(outside / "original", original);
                               }},
                      LostCase{"Gone", false, "",
                               [](const HistoryBoard&, const fs::path& original, const fs::path&) {
                                 fs::remove(original);
                               }}),
    CaseName());

// Another user's directory under the history's name in a board open to all: the commands that
// change the board work and keep no history, undo refuses it and check reports it.
TEST(HistoryTrustTest, AHistoryDirectoryPlantedByAnotherUserIsNeitherWrittenNorRead) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give files away";
  TempBoard board;
  board.WriteFile("KESMOR.CFG", "N\r\nN\r\nOur board\r\n\r\n\r\n");
  board.WriteFile("KESMOR.DAT", DataFileOf({"One"}));
  board.WriteFile("BULLET1.BBS", "one\r\n");
  board.WriteFile("NEW1.TXT", "new one\r\n");
  ASSERT_EQ(::chmod(board.board_path().c_str(), 01777), 0);
  const fs::path history = board.board_path() / kHistoryDirectoryName;
  ASSERT_EQ(::mkdir(history.c_str(), 0777), 0);
  ASSERT_EQ(::chmod(history.c_str(), 0777), 0);
  ASSERT_EQ(::chown(history.c_str(), kNobody, kNobody), 0);
  // What its owner left in it: an entry of its making and an original for it.
  const HistoryBoard elsewhere(/*second=*/false);
  for (const char* file : {"entry-1-645", "1-BULLET1.BBS", "1-KESMOR.DAT"}) {
    fs::copy_file(elsewhere.history() / file, history / file);
    ASSERT_EQ(::chown((history / file).c_str(), kNobody, kNobody), 0);
  }
  const auto planted = Tree(history);

  const SubcommandEnd revise =
      RunSubcommand(KESMOR_BINARY, board.board_path(), {"revise", "1", "--plain", "NEW1.TXT"});
  EXPECT_EQ(revise.status, 0) << revise.errors;
  EXPECT_EQ(board.ReadFile("BULLET1.BBS"), "\x0c\r\nnew one\r\n");
  EXPECT_EQ(board.FileNames(),
            (std::vector<std::string>{"BULLET1.BBS", "KESMOR.CFG", "KESMOR.DAT", "NEW1.TXT"}));
  EXPECT_EQ(Tree(history), planted);

  const auto before = Tree(board.board_path());
  const SubcommandEnd undo = RunSubcommand(KESMOR_BINARY, board.board_path(), {"undo"});
  EXPECT_EQ(undo.status, 65);
  EXPECT_EQ(undo.errors, "kesmor: the history directory " + history.string() +
                             " is not the program's own: nothing undone\n");
  EXPECT_EQ(Tree(board.board_path()), before);

  const SubcommandEnd check = RunSubcommand(KESMOR_BINARY, board.board_path(), {"check"});
  EXPECT_EQ(check.status, 1);
  EXPECT_EQ(check.out,
            ".KESMOR.kesmor-history is not the program's history directory: it belongs to user "
            "nobody; remove it by hand if you did not put it there (the program makes its "
            "own)\n");
  EXPECT_EQ(Tree(board.board_path()), before);
}

// Root at work on another user's board works with that user's rights: the history it makes is
// the owner's, which undo and check take for the program's own.
TEST(HistoryTrustTest, RootOnAnotherUsersBoardKeepsTheOwnersHistory) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give the board away";
  TempBoard board;
  board.WriteFile("KESMOR.CFG", "N\r\nN\r\nOur board\r\n\r\n\r\n");
  board.WriteFile("KESMOR.DAT", DataFileOf({"One"}));
  board.WriteFile("BULLET1.BBS", "one\r\n");
  board.WriteFile("NEW1.TXT", "new one\r\n");
  for (const auto& item : fs::directory_iterator(board.board_path())) {
    ASSERT_EQ(::chown(item.path().c_str(), kNobody, kNobody), 0);
  }
  ASSERT_EQ(::chown(board.board_path().c_str(), kNobody, kNobody), 0);
  const SubcommandEnd revise =
      RunSubcommand(KESMOR_BINARY, board.board_path(), {"revise", "1", "--plain", "NEW1.TXT"});
  ASSERT_EQ(revise.status, 0) << revise.errors;
  struct stat info;
  ASSERT_EQ(::lstat((board.board_path() / kHistoryDirectoryName).c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, kNobody);
  const SubcommandEnd check = RunSubcommand(KESMOR_BINARY, board.board_path(), {"check"});
  EXPECT_EQ(check.status, 0) << check.out;
  const SubcommandEnd undo = RunSubcommand(KESMOR_BINARY, board.board_path(), {"undo"});
  EXPECT_EQ(undo.status, 0) << undo.errors;
  EXPECT_EQ(board.ReadFile("BULLET1.BBS"), "one\r\n");
  EXPECT_EQ(RunSubcommand(KESMOR_BINARY, board.board_path(), {"check"}).out, "");
}

// Originals a stop left with no entry go at the next start, and the recovery says so.
TEST(HistoryTrustTest, RecoverRemovesTheOriginalsNoEntryNames) {
  const HistoryBoard board(/*second=*/false);
  fs::copy_file(board.history() / "1-BULLET1.BBS", board.history() / "7-BULLET1.BBS");
  fs::copy_file(board.history() / "1-KESMOR.DAT", board.history() / "7-KESMOR.DAT");
  const SubcommandEnd recover = board.Run({"recover"});
  EXPECT_EQ(recover.out, "removed 2 leftover files\n");
  EXPECT_FALSE(fs::exists(board.history() / "7-BULLET1.BBS"));
  EXPECT_FALSE(fs::exists(board.history() / "7-KESMOR.DAT"));
  EXPECT_TRUE(fs::exists(board.history() / "1-BULLET1.BBS"));
  EXPECT_EQ(board.Undo().status, 0);
  EXPECT_EQ(board.ReadFile("BULLET1.BBS"), "one\r\n");
}

}  // namespace
}  // namespace kesmor::testing
