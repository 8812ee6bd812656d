// The owner's program at the keys of a group board (tmux), waiting at the main screen, while the
// board's lock file is removed by hand and an operator's command works beside it: the keys'
// next command does not save over that command's change, but ends with its runtime error report.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "support/board_operators.h"
#include "support/subcommand_run.h"
#include "support/tmux_session.h"

namespace kesmor::testing {
namespace {

namespace fs = std::filesystem;

std::string Padded(std::string description) {
  description.resize(30, ' ');
  return description;
}

// The first row of the pane that is not blank.
std::string FirstLine(const std::string& pane) {
  std::istringstream rows(pane);
  for (std::string row; std::getline(rows, row);) {
    if (row.find_first_not_of(' ') != std::string::npos) return row;
  }
  return "";
}

// The real user of a process, from its /proc status; -1 when it cannot be read.
long RealUserOf(int pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("Uid:")) return std::stol(line.substr(4));
  }
  return -1;
}

// Waits until the pane shows `text` or the program has ended; true when the text came first.
bool ShownBeforeTheEnd(TmuxSession& keys, std::string_view text) {
  bool shown = false;
  WaitUntil([&] {
    shown = keys.Capture().find(text) != std::string::npos;
    return shown || keys.WaitForExit(std::chrono::milliseconds(0)).has_value();
  });
  return shown;
}

TEST(GroupBoardAtTheKeysTest, ALockFileRemovedByHandLetsNoSaveOfTheKeysUndoAnotherCommand) {
  if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
  std::string why;
  const std::optional<BoardOperators> users = MakeBoardOperators(&why);
  if (!users) GTEST_SKIP() << why;
  const UsersBoard board(users->owner, users->group, 02770, 0660, /*lock_file=*/true);
  // A copy every user may reach, as setpriv starts it by its path.
  const fs::path program = board.parent() / "kesmor";
  fs::copy_file(KESMOR_BINARY, program);
  fs::permissions(program, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);
  TmuxOptions options;
  options.directory = board.path();
  TmuxSession keys("umask 022; exec setpriv --reuid=" + users->owner.name + " --regid=" +
                       kBoardGroupName + " --init-groups -- " + ShellQuoted(program.string()),
                   options);
  ASSERT_TRUE(keys.WaitForText("OPTIONS:", std::chrono::seconds(60)));
  const std::vector<int> running = keys.CommandPids();
  ASSERT_EQ(running.size(), 1u);
  ASSERT_EQ(RealUserOf(running.front()), static_cast<long>(users->owner.uid));

  fs::remove(board.lock_file());
  const SubcommandEnd beside = RunAsUser(KESMOR_BINARY, users->first, RunAs{002}, board.path(),
                                         {"revise", "8", "--description", "X"});
  // With the lock file gone, nothing stops it.
  EXPECT_EQ(beside.status, 0) << beside.errors;
  ASSERT_EQ(board.Slot(8), Padded("X"));

  // Revise slot 1 at the keys: its unit would save the table the keys loaded, slot 8 and all.
  keys.SendText("R");
  for (const auto& [prompt, answer] :
       {std::pair{"Enter the bulletin number:", "1"},
        std::pair{"Enter the bulletin option (ENTER to skip):", "Keys"},
        std::pair{"Enter NON ANSI bulletin file name (ENTER to skip):", ""},
        std::pair{"Enter ANSI bulletin file name (ENTER to SKIP):", ""}}) {
    if (!ShownBeforeTheEnd(keys, prompt)) break;
    keys.SendText(answer);
    keys.SendKey("Enter");
  }
  // It ends, or shows the revise done and waits for the next key.
  WaitUntil([&] {
    return keys.WaitForExit(std::chrono::milliseconds(0)).has_value() ||
           keys.Capture().find("1) Keys") != std::string::npos;
  });
  const std::optional<int> status = keys.WaitForExit(std::chrono::milliseconds(0));
  EXPECT_TRUE(status.has_value()) << "the revise at the keys was done:\n" << keys.Capture();
  if (status) {
    EXPECT_TRUE(FirstLine(keys.Capture()).starts_with("Runtime error 005 at 0110:0106."))
        << keys.Capture();
  }
  EXPECT_EQ(board.Slot(8), Padded("X"));
  EXPECT_EQ(board.Slot(1), Padded("One"));
}

}  // namespace
}  // namespace kesmor::testing
