// The README's recipe for a board several operators share, run as written on a copy of the demo
// board, with only its names changed: its setup as root, then two operators taking turns at the
// keys (tmux, each as the user, through setpriv) and its nightly job started by root beside them,
// as cron starts it. The job waits while the second operator holds the board and does its work
// once the keys let go; afterwards every file is the group's to write and the history is one for
// both operators.
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "store/hidden_names.h"
#include "support/board_operators.h"
#include "support/demo_in_tmux.h"
#include "support/source_documents.h"
#include "support/subcommand_run.h"
#include "support/tmux_session.h"

namespace kesmor::testing {
namespace {

namespace fs = std::filesystem;
using std::chrono::seconds;

constexpr char kHeading[] = "## A board several operators share";
// The group the recipe makes, in place of its `sysops`; made afresh by each run.
constexpr char kRecipeGroup[] = "kesmor-t-sysops";
// The file MakeBoardOperators locks while it adds users: groupadd, groupdel and usermod are run
// under the same lock, so no two of them race on the group database.
constexpr char kUsersLockFile[] = "/tmp/kesmor-t-operators.lock";

const std::string kDots(30, '.');

// The README's two code blocks of the section: the setup (each line a command) and the cron
// line's command, schedule taken off. Empty, with what is wrong in `why`, when the section is not
// of that shape.
struct Recipe {
  std::string setup;
  std::string cron_command;
};

std::optional<Recipe> ReadRecipe(const std::string& readme, std::string* why) {
  const std::size_t heading = readme.find("\n" + std::string(kHeading) + "\n");
  if (heading == std::string::npos) {
    *why = std::string("the README has no section \"") + kHeading + "\"";
    return std::nullopt;
  }
  const std::size_t end = readme.find("\n## ", heading + 1);
  std::istringstream section(readme.substr(heading, end - heading));
  std::vector<std::vector<std::string>> blocks;
  bool inside = false;
  for (std::string line; std::getline(section, line);) {
    if (line.starts_with("```")) {
      if (!inside) blocks.emplace_back();
      inside = !inside;
    } else if (inside) {
      blocks.back().push_back(line);
    }
  }
  if (inside || blocks.size() != 2) {
    *why = "the section has " + std::to_string(blocks.size()) +
           " code blocks (or one left open), not the setup and the cron line";
    return std::nullopt;
  }
  Recipe recipe;
  for (const std::string& line : blocks[0]) recipe.setup += line + "\n";
  std::vector<std::string> entries;
  for (const std::string& line : blocks[1]) {
    if (!line.starts_with("#") && line.find_first_not_of(" \t") != std::string::npos) {
      entries.push_back(line);
    }
  }
  if (entries.size() != 1) {
    *why = "the second block has " + std::to_string(entries.size()) + " crontab entries, not one";
    return std::nullopt;
  }
  // Five fields of schedule, then the command, as cron reads the line.
  std::size_t at = 0;
  const std::string& entry = entries.front();
  for (int field = 0; field < 5; ++field) {
    at = entry.find_first_not_of(" \t", at);
    at = at == std::string::npos ? at : entry.find_first_of(" \t", at);
    if (at == std::string::npos) break;
  }
  if (at != std::string::npos) at = entry.find_first_not_of(" \t", at);
  if (at == std::string::npos) {
    *why = "the crontab entry has no command after its schedule: " + entry;
    return std::nullopt;
  }
  recipe.cron_command = entry.substr(at);
  // cron would turn a % into a new line, and the test's quoting takes no single quote.
  if (recipe.cron_command.find('%') != std::string::npos ||
      (recipe.setup + recipe.cron_command).find('\'') != std::string::npos) {
    *why = "the recipe holds a % or a single quote";
    return std::nullopt;
  }
  return recipe;
}

// `text` with each name of the README's put in place of its test's, all in one pass (a test's
// name is never read again); false when one of the names does not occur at all (the README
// changed, and the substitution would be no test of it).
bool Substitute(std::string* text, const std::vector<std::pair<std::string, std::string>>& names,
                std::string* why) {
  std::string changed;
  std::vector<int> found(names.size(), 0);
  for (std::size_t at = 0; at < text->size();) {
    std::size_t name = 0;
    while (name < names.size() &&
           text->compare(at, names[name].first.size(), names[name].first) != 0) {
      ++name;
    }
    if (name == names.size()) {
      changed += (*text)[at++];
      continue;
    }
    ++found[name];
    changed += names[name].second;
    at += names[name].first.size();
  }
  for (std::size_t name = 0; name < names.size(); ++name) {
    if (found[name] == 0) {
      *why = "\"" + names[name].first + "\" is not in:\n" + *text;
      return false;
    }
  }
  *text = changed;
  return true;
}

// Runs a tool to its end, its output thrown away; its exit status.
int Tool(const std::string& command) { return RunShell("/", command + " >/dev/null 2>&1"); }

// The users' lock of MakeBoardOperators, held until this goes.
class UsersLock {
 public:
  UsersLock() : fd_(::open(kUsersLockFile, O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
    if (fd_ >= 0 && ::flock(fd_, LOCK_EX) != 0) {
      ::close(fd_);
      fd_ = -1;
    }
  }
  ~UsersLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  UsersLock(const UsersLock&) = delete;
  UsersLock& operator=(const UsersLock&) = delete;
  bool held() const { return fd_ >= 0; }

 private:
  int fd_;
};

// Deletes the recipe's group, if it is there, under the users' lock; true once it is gone.
bool DeleteRecipeGroup() {
  const UsersLock lock;
  if (!lock.held()) return false;
  if (::getgrnam(kRecipeGroup) != nullptr) Tool(std::string("groupdel ") + kRecipeGroup);
  return ::getgrnam(kRecipeGroup) == nullptr;
}

// The recipe's group goes at the end of the test, and its members with it.
struct RecipeGroupRemoval {
  ~RecipeGroupRemoval() { DeleteRecipeGroup(); }
};

bool IsMember(const BoardUser& user, gid_t group) {
  int count = 64;
  std::vector<gid_t> groups(static_cast<std::size_t>(count));
  if (::getgrouplist(user.name.c_str(), user.gid, groups.data(), &count) < 0) return false;
  groups.resize(static_cast<std::size_t>(count));
  return std::find(groups.begin(), groups.end(), group) != groups.end();
}

// A line of a process's /proc status ("Uid:", "voluntary_ctxt_switches:"), its first number;
// -1 when there is none.
long StatusNumber(int pid, std::string_view key) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with(key)) return std::stol(line.substr(key.size()));
  }
  return -1;
}

// The children of a process, from /proc.
std::vector<int> ChildrenOf(int pid) {
  const std::string id = std::to_string(pid);
  std::ifstream children("/proc/" + id + "/task/" + id + "/children");
  std::vector<int> pids;
  for (int child; children >> child;) pids.push_back(child);
  return pids;
}

// A command line started as cron starts a job: /bin/sh -c LINE with HOME alone in its
// environment, umask 022, output to a file, in a process group of its own, killed with it when
// the test ends before the job did.
class CronJob {
 public:
  CronJob(const fs::path& home, const std::string& line) : said_(home / "said") {
    const std::string home_setting = "HOME=" + home.string();
    const std::string said = said_.string();
    pid_ = ::fork();
    if (pid_ == 0) {
      ::setpgid(0, 0);
      ::umask(022);
      const int none = ::open("/dev/null", O_RDONLY);
      const int out = ::open(said.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (none < 0 || out < 0 || ::chdir(home.c_str()) != 0) ::_exit(126);
      ::dup2(none, 0);
      ::dup2(out, 1);
      ::dup2(out, 2);
      ::execl("/usr/bin/env", "env", "-i", home_setting.c_str(), "/bin/sh", "-c", line.c_str(),
              static_cast<char*>(nullptr));
      ::_exit(127);
    }
    if (pid_ > 0) ::setpgid(pid_, pid_);
  }
  ~CronJob() {
    if (pid_ > 0 && !status_) {
      ::kill(-pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  CronJob(const CronJob&) = delete;
  CronJob& operator=(const CronJob&) = delete;

  pid_t pid() const { return pid_; }
  // Its exit status once it has ended (128 + the signal that ended it); nothing before.
  std::optional<int> Ended() {
    int raw = 0;
    if (!status_ && pid_ > 0 && ::waitpid(pid_, &raw, WNOHANG) == pid_) {
      status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    }
    return status_;
  }
  std::string Said() const { return ReadBytes(said_); }

 private:
  fs::path said_;
  pid_t pid_ = -1;
  std::optional<int> status_;
};

// An operator's full-screen program at the keys, as the user, with `umask`, on the board.
std::string AtTheKeys(const BoardUser& user, const char* umask, const fs::path& program) {
  return std::string("umask ") + umask + "; exec setpriv --reuid=" + user.name +
         " --regid=" + std::to_string(user.gid) + " --init-groups -- " +
         ShellQuoted(program.string());
}

// Waits until the main screen is up (the title screen takes a few seconds); the failure shows the
// pane, at once where the program ended before.
::testing::AssertionResult AtTheMainScreen(TmuxSession& keys) {
  bool shown = false;
  WaitUntil(
      [&] {
        shown = keys.Capture().find("OPTIONS:") != std::string::npos;
        return shown || keys.WaitForExit(std::chrono::milliseconds(0)).has_value();
      },
      seconds(60));
  if (shown) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "no main screen; the pane shows:\n" << keys.Capture();
}

// The pane's answer to each prompt in turn: waits for the prompt, types the answer and Enter.
::testing::AssertionResult Answer(TmuxSession& keys,
                                  const std::vector<std::pair<std::string, std::string>>& steps) {
  for (const auto& [prompt, answer] : steps) {
    if (::testing::AssertionResult shown = keys.WaitForText(prompt); !shown) return shown;
    if (!answer.empty()) keys.SendText(answer);
    keys.SendKey("Enter");
  }
  return ::testing::AssertionSuccess();
}

// The user and the what of each history entry, in the order listed (newest first), one
// "user: what" each; "refused" for an entry not trusted.
std::vector<std::string> EntriesOf(const std::string& json) {
  std::vector<std::string> entries;
  static const std::regex kEntry(
      R"re(\{"number":\d+,"trusted":(true|false)(?:,"time":"[^"]*","user":"([^"]*)","what":"([^"]*)")?)re");
  for (std::sregex_iterator it(json.begin(), json.end(), kEntry), end; it != end; ++it) {
    entries.push_back((*it)[1] == "true" ? (*it)[2].str() + ": " + (*it)[3].str() : "refused");
  }
  return entries;
}

TEST(SharedBoardRecipeTest, TwoOperatorsAtTheKeysInTurnAndTheNightlyJobWorkTheBoardTheRecipeSets) {
  if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
  std::string why;
  const std::optional<BoardOperators> users = MakeBoardOperators(&why);
  if (!users) GTEST_SKIP() << why;
  const std::optional<Recipe> recipe = ReadRecipe(SourceFile("README.md"), &why);
  ASSERT_TRUE(recipe) << why;

  // The demo board, root's and 0755, in a directory every user may pass.
  const TempDirectory scratch;
  ASSERT_EQ(::chmod(scratch.path().c_str(), 0755), 0);
  const fs::path board = scratch.path() / "bulletins";
  fs::copy(KESMOR_DEMO_DIR, board, fs::copy_options::recursive);
  ASSERT_EQ(::chmod(board.c_str(), 0755), 0);
  for (const auto& file : fs::directory_iterator(board)) {
    ASSERT_EQ(::chown(file.path().c_str(), 0, 0), 0);
    ASSERT_EQ(::chmod(file.path().c_str(), 0644), 0);
  }
  // The names go into shell lines as they are.
  ASSERT_TRUE(std::regex_match(board.string() + KESMOR_BINARY, std::regex("[A-Za-z0-9/._+-]+")))
      << board << " " << KESMOR_BINARY;
  // A copy every user may start, as setpriv starts it by its path.
  const fs::path program = scratch.path() / "kesmor";
  fs::copy_file(KESMOR_BINARY, program);
  ASSERT_EQ(::chmod(program.c_str(), 0755), 0);

  std::string setup = recipe->setup;
  std::string cron = recipe->cron_command;
  ASSERT_TRUE(Substitute(&setup,
                         {{"/srv/bbs/bulletins", board.string()},
                          {"alice", users->first.name},
                          {"bob", users->second.name},
                          {"sysops", kRecipeGroup}},
                         &why))
      << why;
  ASSERT_TRUE(Substitute(
      &cron, {{"/srv/bbs/bulletins", board.string()}, {"/usr/bin/kesmor", KESMOR_BINARY}}, &why))
      << why;

  // The setup, as root, on a machine without the group.
  ASSERT_TRUE(DeleteRecipeGroup()) << "cannot delete the group " << kRecipeGroup;
  const RecipeGroupRemoval removal;
  const fs::path said = scratch.path() / "setup-said";
  {
    const UsersLock lock;
    ASSERT_TRUE(lock.held()) << kUsersLockFile;
    // Root's shell finds the program where the package puts it, on its PATH.
    const fs::path bin = scratch.path() / "bin";
    fs::create_directories(bin);
    fs::create_symlink(KESMOR_BINARY, bin / "kesmor");
    ASSERT_EQ(RunShell(scratch.path(), "PATH=" + ShellQuoted(bin.string()) +
                                           ":\"$PATH\" /bin/sh -e -c " + ShellQuoted(setup) + " >" +
                                           ShellQuoted(said.string()) + " 2>&1"),
              0)
        << setup << ReadBytes(said);
  }
  EXPECT_EQ(ReadBytes(said), "");
  const group* made = ::getgrnam(kRecipeGroup);
  ASSERT_NE(made, nullptr) << setup;
  const gid_t sysops = made->gr_gid;
  ASSERT_TRUE(IsMember(users->first, sysops) && IsMember(users->second, sysops));

  // The first operator revises slot 1's description and leaves, writing the menus.
  TmuxOptions options;
  options.directory = board;
  {
    TmuxSession keys(AtTheKeys(users->first, "022", program), options);
    ASSERT_TRUE(AtTheMainScreen(keys));
    const std::vector<int> running = keys.CommandPids();
    ASSERT_EQ(running.size(), 1u);
    ASSERT_EQ(StatusNumber(running.front(), "Uid:"), static_cast<long>(users->first.uid));
    keys.SendText("R");
    ASSERT_TRUE(Answer(keys, {{"Enter the bulletin number:", "1"},
                              {"Enter the bulletin option (ENTER to skip):", "Harbour notices"},
                              {"Enter NON ANSI bulletin file name (ENTER to skip):", ""},
                              {"Enter ANSI bulletin file name (ENTER to SKIP):", ""}}));
    ASSERT_TRUE(keys.WaitForText(" 1) Harbour notices "));
    keys.SendText("X");
    ASSERT_TRUE(keys.WaitForText("Do yo want to update the menu files? Y/N"));
    keys.SendText("Y");
    ASSERT_EQ(keys.WaitForExit(), 0) << keys.Capture();
  }
  ASSERT_NE(ReadBytes(board / "BULLETIN.BBS").find("Harbour notices"), std::string::npos);

  // The second deletes slot 8 and stays at the main screen.
  TmuxSession keys(AtTheKeys(users->second, "077", program), options);
  ASSERT_TRUE(AtTheMainScreen(keys));
  ASSERT_TRUE(keys.WaitForText(" 1) Harbour notices "));
  keys.SendText("D");
  ASSERT_TRUE(Answer(keys, {{"Enter the bulletin number:", "8"}}));
  ASSERT_TRUE(keys.WaitForText("Are you sure? Y/N"));
  keys.SendText("y");
  ASSERT_TRUE(keys.WaitForText(" 8) " + kDots));

  // The nightly job meanwhile: it tries the board, poll after poll (each pause one voluntary
  // switch of its program), and neither ends nor writes the menus while the keys hold it.
  const TempDirectory home;
  CronJob job(home.path(), cron);
  ASSERT_GT(job.pid(), 0);
  // Its shell's child once it has started what it runs (not yet the shell's own copy).
  const auto exe_of = [](int pid) {
    std::error_code error;
    return fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", error);
  };
  const fs::path shell = exe_of(job.pid());
  int waiting = -1;
  fs::path running;
  ASSERT_TRUE(WaitUntil([&] {
    for (int child : ChildrenOf(job.pid())) {
      running = exe_of(child);
      if (!running.empty() && running != shell) waiting = child;
    }
    return waiting > 0 || job.Ended();
  })) << "the job started nothing";
  ASSERT_FALSE(job.Ended()) << "status " << *job.Ended() << ": " << job.Said();
  ASSERT_EQ(running, fs::canonical(KESMOR_BINARY)) << "the job's first run ended: " << job.Said();
  const long switches = StatusNumber(waiting, "voluntary_ctxt_switches:");
  ASSERT_TRUE(WaitUntil([&] {
    return job.Ended() || StatusNumber(waiting, "voluntary_ctxt_switches:") >= switches + 6;
  }));
  ASSERT_FALSE(job.Ended()) << "the job did not wait for the keys: status " << *job.Ended() << ": "
                            << job.Said();
  EXPECT_NE(ReadBytes(board / "BULLETIN.BBS").find("Sysop contact hours"), std::string::npos);

  // The keys leave without the menus: the job picks the board up and writes them.
  keys.SendText("X");
  ASSERT_TRUE(keys.WaitForText("Do yo want to update the menu files? Y/N"));
  keys.SendText("N");
  ASSERT_EQ(keys.WaitForExit(), 0) << keys.Capture();
  ASSERT_TRUE(WaitUntil([&] { return job.Ended().has_value(); }, seconds(60)))
      << "the job did not end within a minute of the keys' leaving";
  EXPECT_EQ(job.Ended(), 0) << job.Said();
  EXPECT_EQ(job.Said(), "");

  const std::string menu = ReadBytes(board / "BULLETIN.BBS");
  EXPECT_NE(menu.find("Harbour notices"), std::string::npos) << menu;
  EXPECT_EQ(menu.find("Sysop contact hours"), std::string::npos) << menu;
  const std::string ansi_menu = ReadBytes(board / "BULLETIN.CLR");
  EXPECT_NE(ansi_menu.find("Harbour notices"), std::string::npos);
  EXPECT_EQ(ansi_menu.find("Sysop contact hours"), std::string::npos);

  // Every file the group's to read and write, the history's too, whoever made it and whatever
  // the umask.
  int history_files = 0;
  for (const auto& item : fs::recursive_directory_iterator(board)) {
    struct stat info {};
    ASSERT_EQ(::lstat(item.path().c_str(), &info), 0) << item.path();
    const mode_t mode = info.st_mode & 07777;
    if (S_ISREG(info.st_mode)) {
      if (item.path().parent_path().filename() == kHistoryDirectoryName) ++history_files;
      EXPECT_TRUE(info.st_gid == sysops && (mode & 0660) == 0660)
          << item.path() << " is of group " << info.st_gid << ", mode " << std::oct << mode;
    } else if (S_ISDIR(info.st_mode)) {
      EXPECT_TRUE(info.st_gid == sysops && (mode & 0770) == 0770)
          << item.path() << " is of group " << info.st_gid << ", mode " << std::oct << mode;
    }
  }
  EXPECT_GT(history_files, 0);
  EXPECT_TRUE(fs::is_regular_file(board / kLockFileName));

  // One history for the board: each operator lists all of it, the other's entries and root's.
  const SubcommandEnd first =
      RunAsUser(program, users->first, RunAs{022}, board, {"history", "--json"});
  const SubcommandEnd second =
      RunAsUser(program, users->second, RunAs{077}, board, {"history", "--json"});
  ASSERT_EQ(first.status, 0) << first.errors;
  ASSERT_EQ(second.status, 0) << second.errors;
  EXPECT_EQ(second.out, first.out);
  const std::vector<std::string> expected = {
      "root: menus",
      users->second.name + ": D 8 Y",
      users->first.name + ": X Y",
      users->first.name + ": R 1",
      "root: menus",
  };
  EXPECT_EQ(EntriesOf(first.out), expected) << first.out;

  const SubcommandEnd check = RunAsUser(program, users->second, RunAs{077}, board, {"check"});
  EXPECT_EQ(check.status, 0) << check.out << check.errors;
}

}  // namespace
}  // namespace kesmor::testing
