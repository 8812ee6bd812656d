// An undo refused because a file changed since names that file and what changed about it: a
// board file a swap left, changed by chown or chmod, is named as itself, not as the original the
// history keeps of the other slot under a second name of it.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "support/board_snapshot.h"
#include "support/headless.h"
#include "support/subcommand_run.h"

namespace kesmor::testing {
namespace {

// Checks that an undo refused over a changed file says which file and what differs, and alters
// nothing. Each case pairs a lambda that changes one board file with the error text expected for
// it. The shared test body builds a new board, swaps slots 1 and 2 so that there is an entry to
// undo, runs the lambda and then the undo. The swap must come first, since the undo compares the
// files with what the swap left.
std::string UserNameOf(uid_t user) {
  const passwd* entry = ::getpwuid(user);
  // Copied into a string at once, because a later getpwuid call may overwrite the entry, and the
  // Owner case joins two names in one expression. An id with no account gives its number.
  return entry != nullptr ? entry->pw_name : std::to_string(user);
}

struct RefusalCase {
  const char* name;
  bool needs_root;
  std::function<void(const std::filesystem::path& board)> change;
  std::string line;  // after "kesmor: " and the board's path
};

void PrintTo(const RefusalCase& c, std::ostream* out) { *out << c.name; }

class UndoRefusalTest : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(UndoRefusalTest, NamesTheFileThatChangedAndWhatChanged) {
  const RefusalCase& c = GetParam();
  if (c.needs_root && ::geteuid() != 0) GTEST_SKIP() << "needs root to give files away";
  TempBoard board;
  board.WriteFile("KESMOR.CFG", "Yes\r\nNo\r\nRefusal test\r\n0;33;44\r\n0;30;47\r\n");
  board.WriteFile("KESMOR.DAT", DataFileOf({"Bulletin 1", "Bulletin 2"}));
  for (const char* name : {"BULLET1.BBS", "BULLET1.CLR", "BULLET2.BBS", "BULLET2.CLR"}) {
    board.WriteFile(name, std::string("text of ") + name);
    // Set outright, since the umask affects a new file's mode and the GroupWrite message must give
    // the old one as 0644.
    ASSERT_EQ(::chmod((board.board_path() / name).c_str(), 0644), 0);
  }
  ASSERT_EQ(RunSubcommand(KESMOR_BINARY, board.board_path(), {"swap", "1", "2"}).status, 0);
  c.change(board.board_path());
  // Taken after the change, so the last check shows that the refusal left the changed file as it
  // was too.
  const DirectorySnapshot before = SnapshotOf(board.board_path());
  const SubcommandEnd undo = RunSubcommand(KESMOR_BINARY, board.board_path(), {"undo"});
  EXPECT_EQ(undo.status, 65);
  EXPECT_EQ(undo.out, "");
  EXPECT_EQ(undo.errors, "kesmor: " + board.board_path().string() + c.line);
  EXPECT_EQ(SnapshotOf(board.board_path()), before);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, UndoRefusalTest,
    ::testing::Values(
        RefusalCase{"Owner", true,
                    [](const std::filesystem::path& board) {
                      ASSERT_EQ(::chown((board / "BULLET2.BBS").c_str(), 1, 1), 0);
                    },
                    "/BULLET2.BBS has changed since entry 1 (swap 1 2): its owner (" +
                        UserNameOf(::geteuid()) + ", now " + UserNameOf(1) + "): nothing undone\n"},
        RefusalCase{"GroupWrite", false,
                    [](const std::filesystem::path& board) {
                      ASSERT_EQ(::chmod((board / "BULLET1.CLR").c_str(), 0664), 0);
                    },
                    "/BULLET1.CLR has changed since entry 1 (swap 1 2): its permissions (0644, "
                    "now 0664): nothing undone\n"},
        RefusalCase{"Written", false,
                    [](const std::filesystem::path& board) {
                      // Each of the four texts is 19 bytes, 8 for "text of " and 11 for the name,
                      // so the old size is 19 whichever file the swap put here.
                      std::filesystem::resize_file(board / "BULLET2.CLR", 3);
                    },
                    "/BULLET2.CLR has changed since entry 1 (swap 1 2): its size (19 bytes, now "
                    "3): nothing undone\n"},
        RefusalCase{"Removed", false,
                    [](const std::filesystem::path& board) {
                      std::filesystem::remove(board / "BULLET1.BBS");
                    },
                    "/BULLET1.BBS has changed since entry 1 (swap 1 2): it was removed: nothing "
                    "undone\n"},
        RefusalCase{"Replaced", false,
                    [](const std::filesystem::path& board) {
                      // The copy is made while the original still exists, so it must be a
                      // different file on disk; the rename then puts it under the old name with
                      // the same bytes and size.
                      std::filesystem::copy_file(board / "BULLET2.BBS", board / "COPY");
                      std::filesystem::rename(board / "COPY", board / "BULLET2.BBS");
                    },
                    "/BULLET2.BBS has changed since entry 1 (swap 1 2): another file is under "
                    "its name (a copy or a new file): nothing undone\n"}),
    CaseName());

}  // namespace
}  // namespace kesmor::testing
