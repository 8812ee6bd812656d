// A board several operators share: its directory of a group they are all in, mode 02770, the
// owner and two members of the group at work on it with their own umasks, and root beside them.
// Every operator is equal: each command leaves its entry in one history that every operator lists
// and undoes, every file the program makes stays the group's to write, a lock file any of them
// made serves all and one open to users who may not write the board is replaced, root names the
// holder of any board, and a file system that cannot give files an owner works as another does.
// Nothing a user outside the operators puts in the history is played.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "support/board_operators.h"
#include "support/headless.h"

namespace kesmor::testing {
namespace {

namespace fs = std::filesystem;

// A description as KESMOR.DAT holds it, padded to its 30 bytes.
std::string Padded(std::string description) {
  description.resize(30, ' ');
  return description;
}

// The numbers of the entries `history --json` lists, in its order; only the trusted ones with
// `trusted_only`.
std::vector<std::uint64_t> EntriesListed(const std::string& json, bool trusted_only) {
  std::vector<std::uint64_t> numbers;
  static const std::regex kEntry("\\{\"number\":([0-9]+),\"trusted\":(true|false)");
  for (auto at = std::sregex_iterator(json.begin(), json.end(), kEntry);
       at != std::sregex_iterator(); ++at) {
    if (trusted_only && (*at)[2] != "true") continue;
    numbers.push_back(std::stoull((*at)[1]));
  }
  return numbers;
}

// The name of entry n's file in the history directory; empty when there is none.
std::string EntryFile(const UsersBoard& board, int n) {
  const std::string prefix = "entry-" + std::to_string(n) + "-";
  std::error_code ec;
  for (const auto& item : fs::directory_iterator(board.history(), ec)) {
    const std::string name = item.path().filename().string();
    if (name.starts_with(prefix)) return name;
  }
  return "";
}

// One run of the program by an operator, and what it should say on its standard output (not
// looked at when empty).
struct Turn {
  const BoardUser* who;
  mode_t umask;
  std::vector<std::string> arguments;
  std::string out;
};

std::string Shown(const Turn& turn) {
  std::string text = turn.who->name + " (umask 0" + std::to_string(turn.umask >> 6 & 7) +
                     std::to_string(turn.umask >> 3 & 7) + std::to_string(turn.umask & 7) + "):";
  for (const std::string& argument : turn.arguments) text += " " + argument;
  return text;
}

class GroupBoardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    operators_ = MakeBoardOperators(&why);
    if (!operators_) GTEST_SKIP() << why;
  }

  const BoardOperators& users() const { return *operators_; }

  // A group board: the owner's directory of the board's group, 02770, files 0660; with its
  // lock file, the owner's (`lock_file`), or none yet.
  UsersBoard GroupBoard(bool lock_file = true, mode_t mode = 02770) const {
    return UsersBoard(users().owner, users().group, mode, 0660, lock_file);
  }

  SubcommandEnd Run(const UsersBoard& board, const Turn& turn, int chown_error = 0) const {
    return RunAsUser(KESMOR_BINARY, *turn.who, RunAs{turn.umask, chown_error}, board.path(),
                     turn.arguments);
  }

  // Runs each turn; each must end 0.
  void Take(const UsersBoard& board, const std::vector<Turn>& turns) const {
    for (const Turn& turn : turns) {
      const SubcommandEnd end = Run(board, turn);
      EXPECT_EQ(end.status, 0) << Shown(turn) << "\n" << end.errors;
      if (!turn.out.empty()) {
        EXPECT_EQ(end.out, turn.out) << Shown(turn);
      }
    }
  }

  // The four operators' commands, each with its own umask: op1 revises slot 1, op2 deletes slot
  // 2, the owner revises slot 3 and root slot 4 (entries 1 to 4).
  std::vector<Turn> Commands() const {
    return {{&users().first, 022, {"revise", "1", "--description", "First"}, ""},
            {&users().second, 002, {"delete", "2"}, ""},
            {&users().owner, 077, {"revise", "3", "--description", "Third"}, ""},
            {&users().root, 022, {"revise", "4", "--description", "Fourth"}, ""}};
  }

  // Each entry of Commands undone, newest first, each by another operator than its maker: the
  // owner takes back root's, root the owner's, op1 op2's delete and op2 op1's revise.
  std::vector<Turn> Undos() const {
    return {{&users().owner, 077, {"undo", "4"}, "undid entry 4: revise 4 --description Fourth\n"},
            {&users().root, 022, {"undo", "3"}, "undid entry 3: revise 3 --description Third\n"},
            {&users().first, 022, {"undo", "2"}, "undid entry 2: delete 2\n"},
            {&users().second, 002, {"undo", "1"}, "undid entry 1: revise 1 --description First\n"}};
  }

 private:
  std::optional<BoardOperators> operators_;
};

template <class Param>
class GroupBoardCaseTest : public GroupBoardTest, public ::testing::WithParamInterface<Param> {};

TEST_F(GroupBoardTest, EveryOperatorsCommandLeavesAnEntryThatAnyOperatorListsAndUndoes) {
  const UsersBoard board = GroupBoard();
  Take(board, Commands());
  EXPECT_EQ(board.Slot(1), Padded("First"));
  EXPECT_EQ(board.Slot(2), std::string(30, '.'));
  EXPECT_FALSE(fs::exists(board.path() / "BULLET2.BBS"));

  for (const Turn& turn : std::vector<Turn>{{&users().first, 022, {"history", "--json"}, ""},
                                            {&users().second, 002, {"history", "--json"}, ""},
                                            {&users().owner, 077, {"history", "--json"}, ""},
                                            {&users().root, 022, {"history", "--json"}, ""}}) {
    const SubcommandEnd listing = Run(board, turn);
    EXPECT_EQ(listing.status, 0) << Shown(turn) << "\n" << listing.errors;
    EXPECT_EQ(EntriesListed(listing.out, /*trusted_only=*/true),
              (std::vector<std::uint64_t>{4, 3, 2, 1}))
        << Shown(turn) << "\n"
        << listing.out;
  }

  Take(board, Undos());
  EXPECT_EQ(board.Slot(1), Padded("One"));
  EXPECT_EQ(board.Slot(2), Padded("Two"));
  EXPECT_EQ(board.Slot(3), Padded("Three"));
  EXPECT_EQ(board.Slot(4), Padded("Four"));
  EXPECT_EQ(board.Read("BULLET2.BBS"), "plain 2\r\n");
  EXPECT_EQ(board.Read("BULLET2.CLR"), "ansi 2\r\n");
}

// Whatever each operator's umask, what the program leaves on a group board stays the group's to
// read and write: the board's files, the history's and the history directory itself.
TEST_F(GroupBoardTest, EveryFileTheOperatorsLeaveStaysTheGroupsToWrite) {
  const UsersBoard board = GroupBoard();
  Take(board, Commands());
  Take(board, Undos());
  Take(board, {{&users().first, 022, {"menus"}, ""}});
  ASSERT_TRUE(fs::exists(board.path() / "BULLETIN.BBS"));

  struct stat info {};
  ASSERT_EQ(::lstat(board.history().c_str(), &info), 0) << "no history directory";
  EXPECT_TRUE(S_ISDIR(info.st_mode));
  EXPECT_EQ(info.st_gid, users().group);
  EXPECT_EQ(info.st_mode & (S_ISGID | S_IRWXG), static_cast<mode_t>(S_ISGID | S_IRWXG))
      << std::oct << (info.st_mode & 07777);
  int looked_at = 0;
  for (const fs::path& directory : {board.path(), board.history()}) {
    for (const auto& item : fs::directory_iterator(directory)) {
      if (::lstat(item.path().c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
      ++looked_at;
      const std::string name = item.path().lexically_relative(board.path()).string();
      EXPECT_EQ(info.st_gid, users().group) << name;
      EXPECT_EQ(info.st_mode & 0660, 0660u) << name << " " << std::oct << (info.st_mode & 07777);
      EXPECT_EQ(info.st_mode & S_IWOTH, 0u) << name << " " << std::oct << (info.st_mode & 07777);
    }
  }
  // The board's fifteen files (the lock file and the menus among them) and at least the eight
  // entries of the history.
  EXPECT_GE(looked_at, 15 + 8);
}

struct AfterUmask022Case {
  const char* name;
  BoardUser BoardOperators::*who;
  mode_t umask;
};

void PrintTo(const AfterUmask022Case& c, std::ostream* out) { *out << c.name; }

using AfterUmask022Test = GroupBoardCaseTest<AfterUmask022Case>;

// op1's umask 022 takes the group's write from no file another operator's command needs.
TEST_P(AfterUmask022Test, AnotherOperatorStillRevises) {
  const AfterUmask022Case& c = GetParam();
  const UsersBoard board = GroupBoard();
  Take(board, {{&users().first, 022, {"revise", "1", "--description", "First"}, ""}});
  Take(board, {{&(users().*c.who), c.umask, {"revise", "2", "--description", "Second"}, ""}});
  EXPECT_EQ(board.Slot(1), Padded("First"));
  EXPECT_EQ(board.Slot(2), Padded("Second"));
}

INSTANTIATE_TEST_SUITE_P(Operators, AfterUmask022Test,
                         ::testing::Values(AfterUmask022Case{"SecondOperator",
                                                             &BoardOperators::second, 002},
                                           AfterUmask022Case{"Owner", &BoardOperators::owner, 022},
                                           AfterUmask022Case{"Root", &BoardOperators::root, 022}),
                         CaseName());

struct FirstMakerCase {
  const char* name;
  BoardUser BoardOperators::*maker;
};

void PrintTo(const FirstMakerCase& c, std::ostream* out) { *out << c.name; }

using LockFileMakerTest = GroupBoardCaseTest<FirstMakerCase>;

// The operator whose command comes first makes the lock file (its umask 002 leaves KESMOR.DAT
// the group's either way); every other operator, the owner and root among them, works beside it.
TEST_P(LockFileMakerTest, AnyOperatorsLockFileServesEveryOperator) {
  const UsersBoard board = GroupBoard(/*lock_file=*/false);
  ASSERT_FALSE(fs::exists(board.lock_file()));
  const BoardUser& maker = users().*GetParam().maker;
  Take(board, {{&maker, 002, {"revise", "1", "--description", "First"}, ""}});
  ASSERT_TRUE(fs::exists(board.lock_file()));
  int slot = 2;
  for (const BoardUser* who : {&users().owner, &users().root, &users().first, &users().second}) {
    if (who == &maker) continue;
    const std::string description = "By " + who->name;
    Take(board, {{who, 002, {"revise", std::to_string(slot), "--description", description}, ""}});
    EXPECT_EQ(board.Slot(slot), Padded(description)) << who->name;
    ++slot;
  }
}

INSTANTIATE_TEST_SUITE_P(Makers, LockFileMakerTest,
                         ::testing::Values(FirstMakerCase{"FirstOperator", &BoardOperators::first},
                                           FirstMakerCase{"SecondOperator",
                                                          &BoardOperators::second}),
                         CaseName());

// The group's write taken away (chmod 2755) leaves a lock file 0660 that op1, who may no longer
// write the board, opened and locked: the owner's command works on a fresh lock file, and op1's
// descriptor holds nothing of it.
TEST_F(GroupBoardTest, ALockFileOpenToUsersWhoMayNotWriteTheBoardIsReplaced) {
  const UsersBoard board = GroupBoard();
  ASSERT_EQ(::chmod(board.path().c_str(), 02755), 0);
  const HeldLockFile held(users().first, board.lock_file());
  ASSERT_EQ(held.failure(), "");

  const SubcommandEnd revise =
      Run(board, {&users().owner, 022, {"revise", "1", "--description", "X"}, ""});
  EXPECT_EQ(revise.status, 0) << revise.errors;
  EXPECT_EQ(board.Slot(1), Padded("X"));
  struct stat info {};
  ASSERT_EQ(::lstat(board.lock_file().c_str(), &info), 0);
  EXPECT_NE(info.st_ino, held.inode());
  EXPECT_EQ(info.st_mode & 07777, 0600u) << std::oct << (info.st_mode & 07777);
}

struct HolderCase {
  const char* name;
  bool group_board;  // a private board of the owner's (0755) otherwise
  BoardUser BoardOperators::*holder;
};

void PrintTo(const HolderCase& c, std::ostream* out) { *out << c.name; }

using HolderNamedTest = GroupBoardCaseTest<HolderCase>;

// Root works another user's board with that user's rights, yet names the process that holds it,
// whoever's it is.
TEST_P(HolderNamedTest, RootNamesTheProcessThatHoldsTheBoard) {
  const BoardUser& owner = users().owner;
  const BoardUser& holder = users().*GetParam().holder;
  const UsersBoard board = GetParam().group_board ? GroupBoard(/*lock_file=*/false)
                                                  : UsersBoard(owner, owner.gid, 0755, 0644);
  // The owner's first run makes the lock file.
  ASSERT_FALSE(fs::exists(board.lock_file()));
  Take(board, {{&owner, 022, {"menus"}, ""}});
  ASSERT_TRUE(fs::exists(board.lock_file()));
  const HeldLockFile held(holder, board.lock_file());
  ASSERT_EQ(held.failure(), "");

  const SubcommandEnd revise =
      Run(board, {&users().root, 022, {"revise", "1", "--description", "X"}, ""});
  EXPECT_EQ(revise.status, 75) << revise.errors;
  EXPECT_NE(revise.errors.find("process " + std::to_string(held.pid()) + " "), std::string::npos)
      << revise.errors;
  EXPECT_NE(revise.errors.find("of user " + holder.name), std::string::npos) << revise.errors;
  EXPECT_EQ(board.Slot(1), Padded("One"));
}

INSTANTIATE_TEST_SUITE_P(
    Boards, HolderNamedTest,
    ::testing::Values(HolderCase{"OwnerOnAPrivateBoard", false, &BoardOperators::owner},
                      HolderCase{"OwnerOnAGroupBoard", true, &BoardOperators::owner},
                      HolderCase{"OperatorOnAGroupBoard", true, &BoardOperators::first}),
    CaseName());

struct ChownCase {
  const char* name;
  bool root;  // root on a board of its own; op1 on a group board otherwise
  int error;
};

void PrintTo(const ChownCase& c, std::ostream* out) { *out << c.name; }

using NoOwnersTest = GroupBoardCaseTest<ChownCase>;

// Every call that gives a file an owner fails, as on a file system that cannot own files: the
// first command on a board without its lock file works, and the next one too.
TEST_P(NoOwnersTest, CommandsWorkWhenNoFileCanBeGivenAnOwner) {
  const ChownCase& c = GetParam();
  if (const std::string why = ChownFilterUnavailable(); !why.empty()) GTEST_SKIP() << why;
  const UsersBoard board =
      c.root ? UsersBoard(users().root, 0, 0755, 0644) : GroupBoard(/*lock_file=*/false);
  ASSERT_FALSE(fs::exists(board.lock_file()));
  const BoardUser& who = c.root ? users().root : users().first;
  for (const auto& [slot, description] : {std::pair{"1", "X"}, std::pair{"2", "Y"}}) {
    const SubcommandEnd revise =
        Run(board, {&who, 022, {"revise", slot, "--description", description}, ""}, c.error);
    EXPECT_EQ(revise.status, 0) << "revise " << slot << ": " << revise.errors;
    EXPECT_EQ(board.Slot(std::stoi(slot)), Padded(description));
  }
}

INSTANTIATE_TEST_SUITE_P(Errors, NoOwnersTest,
                         ::testing::Values(ChownCase{"RootEnosys", true, ENOSYS},
                                           ChownCase{"RootEperm", true, EPERM},
                                           ChownCase{"RootEopnotsupp", true, EOPNOTSUPP},
                                           ChownCase{"OperatorEnosys", false, ENOSYS},
                                           ChownCase{"OperatorEperm", false, EPERM},
                                           ChownCase{"OperatorEopnotsupp", false, EOPNOTSUPP}),
                         CaseName());

struct PlantCase {
  const char* name;
  // A copy of entry 1 under number 2 (true), or op1's own entry 2 (false), given to the outsider.
  bool copy;
};

void PrintTo(const PlantCase& c, std::ostream* out) { *out << c.name; }

using OutsidersEntryTest = GroupBoardCaseTest<PlantCase>;

// A board directory others may write (02777): an entry file of a user who is no operator, in
// every other way one the program would write, is neither trusted nor played; the operators'
// own entries are.
TEST_P(OutsidersEntryTest, IsNeverTrustedNorPlayed) {
  const PlantCase& c = GetParam();
  const UsersBoard board = GroupBoard(/*lock_file=*/true, 02777);
  Take(board, {{&users().first, 002, {"revise", "1", "--description", "First"}, ""}});
  const std::string first = EntryFile(board, 1);
  ASSERT_NE(first, "") << "op1's command left no entry";
  fs::path planted;
  if (c.copy) {
    planted = board.history() / ("entry-2-" + first.substr(std::string("entry-1-").size()));
    fs::copy_file(board.history() / first, planted);
  } else {
    Take(board, {{&users().first, 002, {"revise", "2", "--description", "Second"}, ""}});
    ASSERT_NE(EntryFile(board, 2), "");
    planted = board.history() / EntryFile(board, 2);
  }
  ASSERT_EQ(::chown(planted.c_str(), users().outsider.uid, users().outsider.gid), 0);
  ASSERT_EQ(::chmod(planted.c_str(), 0644), 0);
  const std::string before = board.Picture();

  const SubcommandEnd listing = Run(board, {&users().second, 002, {"history", "--json"}, ""});
  EXPECT_EQ(listing.status, 0) << listing.errors;
  EXPECT_EQ(EntriesListed(listing.out, /*trusted_only=*/true), (std::vector<std::uint64_t>{1}))
      << listing.out;

  const SubcommandEnd undo = Run(board, {&users().second, 002, {"undo", "2"}, ""});
  EXPECT_NE(undo.status, 0) << undo.out;
  EXPECT_EQ(board.Picture(), before);
  if (c.copy) {
    // Entry 1's files stand as it left them: an operator takes it back behind the planted one.
    Take(board,
         {{&users().second, 002, {"undo", "1"}, "undid entry 1: revise 1 --description First\n"}});
    EXPECT_EQ(board.Slot(1), Padded("One"));
  } else {
    EXPECT_EQ(board.Slot(2), Padded("Second"));
  }
}

INSTANTIATE_TEST_SUITE_P(Plants, OutsidersEntryTest,
                         ::testing::Values(PlantCase{"CopyUnderTheNextNumber", true},
                                           PlantCase{"AnOperatorsEntryGivenAway", false}),
                         CaseName());

}  // namespace
}  // namespace kesmor::testing
