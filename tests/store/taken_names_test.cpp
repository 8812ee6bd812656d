// Hidden names taken by entries the program did not make: passed over for the next number and
// left as they are; when every number up to the bound is taken, the program ends with a report
// naming the last one and its owner, the board as it was.
#include "store/taken_names.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "operations/operations.h"
#include "shell/main_screen.h"
#include "shell/startup.h"
#include "store/hidden_names.h"
#include "support/headless.h"
#include "support/menu_board.h"
#include "support/reorder_bench.h"
#include "support/subcommand_run.h"

namespace kesmor::testing {
namespace {

namespace fs = std::filesystem;
using Picture = std::vector<std::pair<std::string, std::string>>;

constexpr uid_t kNobody = 65534;

enum class Planted {
  kDirectory,   // an empty directory of the running user's
  kOthersLink,  // a dangling symlink of nobody's
};

// A run of planted names: `prefix` with the numbers 1 to `count`.
struct Plant {
  std::string prefix;
  unsigned count;
  Planted what = Planted::kDirectory;
};

// Makes the entries with the *at calls, as fast as the kernel makes them.
void PlantNames(const fs::path& board, const Plant& plant) {
  const int at = ::open(board.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(at, 0);
  for (unsigned n = 1; n <= plant.count; ++n) {
    const std::string name = plant.prefix + std::to_string(n);
    if (plant.what == Planted::kDirectory) {
      ASSERT_EQ(::mkdirat(at, name.c_str(), 0755), 0) << name;
    } else {
      ASSERT_EQ(::symlinkat("nowhere", at, name.c_str()), 0) << name;
      ASSERT_EQ(::fchownat(at, name.c_str(), kNobody, kNobody, AT_SYMLINK_NOFOLLOW), 0) << name;
    }
  }
  ::close(at);
}

bool IsPlanted(const std::string& name, const std::vector<Plant>& plants) {
  for (const Plant& plant : plants) {
    if (name.starts_with(plant.prefix)) return true;
  }
  return false;
}

// Every entry of the board but the planted ones, with its bytes.
Picture BoardBesides(const TempBoard& board, const std::vector<Plant>& plants) {
  Picture picture;
  for (const std::string& name : board.FileNames()) {
    if (!IsPlanted(name, plants)) picture.emplace_back(name, board.ReadFile(name));
  }
  return picture;
}

std::size_t CountPlanted(const TempBoard& board, const std::vector<Plant>& plants) {
  std::size_t count = 0;
  for (const std::string& name : board.FileNames()) count += IsPlanted(name, plants) ? 1 : 0;
  return count;
}

// The owner line for an entry of the user running the tests.
std::string RunningUsersLine(const std::string& line_end) {
  const passwd* user = ::getpwuid(::geteuid());
  const std::string name = user != nullptr ? user->pw_name : std::to_string(::geteuid());
  return "It belongs to user " + name + ", the user running the program." + line_end;
}

std::size_t Total(const std::vector<Plant>& plants) {
  std::size_t total = 0;
  for (const Plant& plant : plants) total += plant.count;
  return total;
}

// An operation at the keys on a bench board of bulletins 1, 2 and 4 with menus from an earlier
// exit.
struct Operation {
  std::string name;
  std::function<void(ScriptedKeyboard&)> keys;
  std::function<void(Program&)> run;
};

void PrintTo(const Operation& operation, std::ostream* os) { *os << operation.name; }

void PrepareBench(ReorderBench& bench) {
  bench.PutPattern("xx.x");
  bench.WriteFile(kDataFileName, DataFileBytes(bench.program().session.table));
  bench.WriteFile("BULLETIN.BBS", "old plain menu\r\n");
  bench.WriteFile("BULLETIN.CLR", "old ansi menu\r\n");
}

const Operation kSwap{"Swap", [](ScriptedKeyboard& k) { k.Line("1").Line("4"); }, SwapBulletins};
// Slot 1's bulletin to the free slot 3: a move through the work files.
const Operation kSwapWithFree{"SwapWithFree", [](ScriptedKeyboard& k) { k.Line("1").Line("3"); },
                              SwapBulletins};
const Operation kDelete{"Delete", [](ScriptedKeyboard& k) { k.Line("2").Type("Y"); },
                        DeleteBulletin};
const Operation kMenus{"CreateMenus", [](ScriptedKeyboard&) {}, CreateMenus};

// What the operation leaves on a board where nothing is planted.
Picture CleanRun(const Operation& operation) {
  ReorderBench bench(true, BoardStorage::kMemory);
  PrepareBench(bench);
  operation.keys(bench.keyboard());
  operation.run(bench.program());
  return bench.Files();
}

class FewTakenNamesTest : public ::testing::TestWithParam<Operation> {};

// A thousand directories at the first numbers of every hidden name the operations use.
TEST_P(FewTakenNamesTest, AreSteppedOverAndLeftWhereTheyAre) {
  const Operation& operation = GetParam();
  std::vector<Plant> plants = {{".KESMOR.kesmor-journal-", 1000}};
  for (const char* name : {"KESMOR.DAT", "BULLETIN.BBS", "BULLETIN.CLR", "BULLET1.BBS",
                           "BULLET2.BBS", "BULLET4.BBS", "TEMP.BBS", "TEMP.CLR"}) {
    plants.push_back({std::string(".") + name + ".kesmor-new-", 1000});
    plants.push_back({std::string(".") + name + ".kesmor-kept-", 1000});
  }
  const Picture expected = CleanRun(operation);

  ReorderBench bench(true, BoardStorage::kMemory);
  PrepareBench(bench);
  for (const Plant& plant : plants) PlantNames(bench.board_path(), plant);
  operation.keys(bench.keyboard());
  operation.run(bench.program());
  EXPECT_EQ(BoardBesides(bench, plants), expected);
  EXPECT_EQ(CountPlanted(bench, plants), Total(plants));
}

INSTANTIATE_TEST_SUITE_P(Operations, FewTakenNamesTest, ::testing::Values(kSwap, kDelete, kMenus),
                         CaseName());

// Every number up to the bound taken for one hidden name the operation needs.
struct AllTaken {
  std::string name;
  Operation operation;
  Plant plant;
  std::string report;  // up to the board's path, by which the report names the file
  std::string owner_line;
};

void PrintTo(const AllTaken& c, std::ostream* os) { *os << c.name; }

class AllTakenNamesTest : public ::testing::TestWithParam<AllTaken> {};

TEST_P(AllTakenNamesTest, EndTheProgramNamingTheLastAndItsOwnerWithTheBoardAsItWas) {
  const AllTaken& c = GetParam();
  if (c.plant.what == Planted::kOthersLink && ::geteuid() != 0) {
    GTEST_SKIP() << "needs root to plant another's link";
  }
  ReorderBench bench(true, BoardStorage::kMemory);
  PrepareBench(bench);
  const Picture before = bench.Files();
  PlantNames(bench.board_path(), c.plant);
  c.operation.keys(bench.keyboard());
  try {
    c.operation.run(bench.program());
    ADD_FAILURE() << "the operation ran to its end";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.status, 5);
    EXPECT_EQ(end.report, c.report + bench.board_path().string() + "/" + c.plant.prefix +
                              "100000\r\n" + c.owner_line);
  }
  EXPECT_EQ(BoardBesides(bench, {c.plant}), before);
  EXPECT_EQ(CountPlanted(bench, {c.plant}), c.plant.count);
}

constexpr char kNobodysLine[] =
    "It belongs to user nobody, not to the user running the program.\r\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, AllTakenNamesTest,
    ::testing::Values(AllTaken{"Journal",
                               kDelete,
                               {".KESMOR.kesmor-journal-", kHiddenNameTries, Planted::kOthersLink},
                               "Runtime error 005 at 0160:0203.\r\n"
                               "No hidden name is free on the board (100000 tried): see ",
                               kNobodysLine},
                      AllTaken{
                          "KeptOriginal",
                          kDelete,
                          {".BULLET2.BBS.kesmor-kept-", kHiddenNameTries, Planted::kOthersLink},
                          "Runtime error 005 at 0160:0202.\r\n"
                          "No hidden name is free on the board (100000 tried): see ",
                          kNobodysLine},
                      AllTaken{"NewTable",
                               kDelete,
                               {".KESMOR.DAT.kesmor-new-", kHiddenNameTries, Planted::kOthersLink},
                               "Runtime error 005 at 0160:0201.\r\n"
                               "No hidden name is free on the board (100000 tried): see ",
                               kNobodysLine},
                      // A swap with a free slot links the file in under the free slot's new
                      // name (the work file it passes through is never made).
                      AllTaken{"MoveByLink",
                               kSwapWithFree,
                               {".BULLET3.BBS.kesmor-new-", kHiddenNameTries, Planted::kOthersLink},
                               "Runtime error 005 at 0160:0201.\r\n"
                               "No hidden name is free on the board (100000 tried): see ",
                               kNobodysLine}),
    CaseName());

// The first hidden names of a swap's files taken by a named pipe and by another user's files:
// the swap is the one a clean board gets, and each of them keeps its bytes, owner and mode.
TEST(TakenNamesTest, APipeAndAnotherUsersFilesAtTheFirstNamesAreLeftUntouched) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to plant another's files";
  const Picture expected = CleanRun(kSwap);
  ReorderBench bench(true, BoardStorage::kMemory);
  PrepareBench(bench);
  const fs::path board = bench.board_path();
  const std::vector<std::string> others = {".KESMOR.kesmor-journal-1", ".BULLET1.BBS.kesmor-kept-1",
                                           ".TEMP.BBS.kesmor-new-1", ".BULLET4.BBS.kesmor-new-1"};
  const std::string pipe = ".KESMOR.DAT.kesmor-new-1";
  ASSERT_EQ(::mkfifo((board / pipe).c_str(), 0600), 0);
  for (const std::string& name : others) {
    bench.WriteFile(name, "theirs: " + name);
    ASSERT_EQ(::chown((board / name).c_str(), kNobody, kNobody), 0);
    ASSERT_EQ(::chmod((board / name).c_str(), 0640), 0);
  }
  std::vector<std::pair<std::string, struct stat>> planted;
  for (const std::string& name : others) {
    struct stat info {};
    ASSERT_EQ(::lstat((board / name).c_str(), &info), 0);
    planted.emplace_back(name, info);
  }
  struct stat pipe_info {};
  ASSERT_EQ(::lstat((board / pipe).c_str(), &pipe_info), 0);

  kSwap.keys(bench.keyboard());
  kSwap.run(bench.program());

  std::vector<Plant> plants;
  for (const std::string& name : others) plants.push_back({name, 0});
  plants.push_back({pipe, 0});
  EXPECT_EQ(BoardBesides(bench, plants), expected);
  for (const auto& [name, info] : planted) {
    struct stat now {};
    ASSERT_EQ(::lstat((board / name).c_str(), &now), 0) << name;
    EXPECT_EQ(now.st_ino, info.st_ino) << name;
    EXPECT_EQ(now.st_mode, 0100640u) << name;
    EXPECT_EQ(now.st_uid, kNobody) << name;
    EXPECT_EQ(now.st_gid, kNobody) << name;
    EXPECT_EQ(now.st_mtim.tv_nsec, info.st_mtim.tv_nsec) << name;
    EXPECT_EQ(bench.ReadFile(name), "theirs: " + name);
  }
  struct stat now {};
  ASSERT_EQ(::lstat((board / pipe).c_str(), &now), 0);
  EXPECT_TRUE(S_ISFIFO(now.st_mode));
  EXPECT_EQ(now.st_ino, pipe_info.st_ino);
  EXPECT_EQ(now.st_mode & 07777, 0600u);
}

// The real program, as a script runs it: a thousand directories at the journal's names and the
// table's new names are stepped over; with every journal name taken the delete ends with the
// report on the standard error, the board as it was.
TEST(TakenNamesProgramTest, TheSubcommandStepsOverAFewAndReportsWhenAllAreTaken) {
  // In memory: a disk takes far longer to remove a hundred thousand directories.
  TempBoard board(StorageBase(BoardStorage::kMemory));
  board.WriteFile("KESMOR.CFG", "No\r\nNo\r\nTaken\r\n0;33;44;\r\n0;30;47;\r\n");
  board.WriteFile("KESMOR.DAT", DataFileOf({"One", "Two", "Three"}));
  for (const char* name : {"BULLET1.BBS", "BULLET2.BBS", "BULLET3.BBS"}) {
    board.WriteFile(name, std::string("text of ") + name);
  }
  const std::vector<Plant> few = {{".KESMOR.kesmor-journal-", 1000},
                                  {".KESMOR.DAT.kesmor-new-", 1000},
                                  {".BULLET3.BBS.kesmor-kept-", 1000}};
  for (const Plant& plant : few) PlantNames(board.board_path(), plant);
  SubcommandEnd run = RunSubcommand(KESMOR_BINARY, board.board_path(), {"delete", "3"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.errors, "");
  EXPECT_FALSE(board.FileExists("BULLET3.BBS"));
  EXPECT_EQ(board.ReadFile("KESMOR.DAT"), DataFileOf({"One", "Two"}));
  EXPECT_EQ(CountPlanted(board, few), Total(few));

  const Plant all{".KESMOR.kesmor-journal-", kHiddenNameTries};
  {
    // The first thousand are there already.
    const int at = ::open(board.board_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(at, 0);
    for (unsigned n = 1001; n <= kHiddenNameTries; ++n) {
      ASSERT_EQ(::mkdirat(at, (all.prefix + std::to_string(n)).c_str(), 0755), 0);
    }
    ::close(at);
  }
  const std::vector<Plant> planted = {all, few[1], few[2]};
  const Picture before = BoardBesides(board, planted);
  run = RunSubcommand(KESMOR_BINARY, board.board_path(), {"delete", "2"});
  EXPECT_EQ(run.status, 5);
  EXPECT_EQ(run.errors,
            "Runtime error 005 at 0160:0203.\n"
            "No hidden name is free on the board (100000 tried): see " +
                board.board_path().string() + "/.KESMOR.kesmor-journal-100000\n" +
                RunningUsersLine("\n"));
  EXPECT_EQ(BoardBesides(board, planted), before);
  EXPECT_EQ(CountPlanted(board, planted), kHiddenNameTries + 2000u);
}

// C at the keys with every new name of BULLETIN.BBS taken: the runtime error report with the
// name and its owner, and the old menus as they were.
TEST(TakenNamesProgramTest, CreateMenusAtTheKeysReportsTheTakenName) {
  HeadlessMachine machine({}, StorageBase(BoardStorage::kMemory));
  machine.WriteFile("KESMOR.CFG", std::string("Yes\r\nYes\r\n") + kMenuBoardTitle +
                                      "\r\n0;1;33;44;\r\n0;30;47;\r\n");
  machine.WriteFile("KESMOR.DAT", MenuBoardDataFile());
  machine.WriteFile("BULLETIN.BBS", "the old menu\r\n");
  const Plant plant{".BULLETIN.BBS.kesmor-new-", kHiddenNameTries};
  PlantNames(machine.board_path(), plant);
  const Picture before = BoardBesides(machine, {plant});
  machine.keyboard().Type("C");
  const ProgramEnd end = machine.Run();
  EXPECT_EQ(end.status, 5);
  EXPECT_EQ(end.report,
            "Runtime error 005 at 0160:0201.\r\n"
            "No hidden name is free on the board (100000 tried): see " +
                machine.board_path().string() + "/.BULLETIN.BBS.kesmor-new-100000\r\n" +
                RunningUsersLine("\r\n"));
  EXPECT_EQ(BoardBesides(machine, {plant}), before);
}

}  // namespace
}  // namespace kesmor::testing
