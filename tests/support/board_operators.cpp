/*
 * Sets up real users, a shared group and a board directory on the machine, so that tests can run
 * the program with different operators' rights and look at what it leaves behind.
 * MakeBoardOperators comes first and yields the users; a UsersBoard is built from an owner and a
 * group, and RunAsUser and HeldLockFile then act on its files from child processes. Both change
 * ids in the child through SwitchTo, so the test process stays root. Failures to make users come
 * back as text, failures to build a board as exceptions.
 */
#include "support/board_operators.h"

#include <fcntl.h>
#include <grp.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <tuple>

#include "store/board_history.h"
#include "store/hidden_names.h"

namespace kesmor::testing {
namespace {

namespace fs = std::filesystem;

// A fixed path, since the lock works only when the test processes open the same file.
constexpr char kUsersLockFile[] = "/tmp/kesmor-t-operators.lock";
constexpr char kOwnerName[] = "kesmor-t-own";
constexpr char kFirstName[] = "kesmor-t-op1";
constexpr char kSecondName[] = "kesmor-t-op2";
constexpr char kOutsiderName[] = "kesmor-t-out";

// Runs a tool to its end, its output thrown away; its exit status (-1 when it did not end so).
int RunTool(const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    const int none = ::open("/dev/null", O_RDWR);
    ::dup2(none, 0);
    ::dup2(none, 1);
    ::dup2(none, 2);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  int raw = 0;
  if (::waitpid(pid, &raw, 0) != pid || !WIFEXITED(raw)) return -1;
  // A tool that execvp could not start shows up here as 127, so callers that compare with 0 take
  // it as a failure too.
  return WEXITSTATUS(raw);
}

// getpwnam returns storage that a later lookup may overwrite, so the ids are copied out at once. A
// failed lookup and an unknown name both give nullopt.
std::optional<BoardUser> UserNamed(const std::string& name) {
  const passwd* entry = ::getpwnam(name.c_str());
  if (entry == nullptr) return std::nullopt;
  return BoardUser{name, entry->pw_uid, entry->pw_gid};
}

// Asks the user database, not a running process, so a membership that usermod has just added is
// seen. The primary group counts as well, since getgrouplist includes the gid passed in.
bool IsMember(const BoardUser& user, gid_t group) {
  int count = 64;
  std::vector<gid_t> groups(static_cast<std::size_t>(count));
  if (::getgrouplist(user.name.c_str(), user.gid, groups.data(), &count) < 0) {
    // A list longer than the buffer makes the first call fail and leave the needed length in
    // count: with 70 groups, count goes from 64 to 70 and the second call fits.
    groups.resize(static_cast<std::size_t>(count));
    if (::getgrouplist(user.name.c_str(), user.gid, groups.data(), &count) < 0) return false;
  }
  // Cuts off the unused tail, whose zeros would otherwise pass for membership in group 0.
  groups.resize(static_cast<std::size_t>(count));
  return std::find(groups.begin(), groups.end(), group) != groups.end();
}

// Makes the user where it is missing, a member of `group` or not; the user, or nullopt with the
// reason.
std::optional<BoardUser> MakeUser(const std::string& name, gid_t group, bool member,
                                  std::string* why) {
  // A user left by an earlier run is not made again, but goes through the same membership checks
  // below as a new one.
  if (!UserNamed(name)) {
    std::vector<std::string> useradd = {"useradd", "-M", "-N", "-s", "/usr/sbin/nologin"};
    if (member) useradd.insert(useradd.end(), {"-G", kBoardGroupName});
    useradd.push_back(name);
    if (RunTool(useradd) != 0) {
      *why = "useradd " + name + " failed";
      return std::nullopt;
    }
  }
  std::optional<BoardUser> user = UserNamed(name);
  if (!user) {
    *why = "user " + name + " is missing after useradd";
    return std::nullopt;
  }
  // -a keeps the user's other supplementary groups, which -G alone would replace.
  if (member && !IsMember(*user, group) &&
      RunTool({"usermod", "-a", "-G", kBoardGroupName, name}) != 0) {
    *why = "usermod -a -G " + std::string(kBoardGroupName) + " " + name + " failed";
    return std::nullopt;
  }
  // Looks again after usermod and covers the reverse case too: an outsider found in the group is
  // reported, not taken out of it.
  if (IsMember(*user, group) != member) {
    *why = "user " + name + (member ? " is no member of " : " is a member of ") + kBoardGroupName;
    return std::nullopt;
  }
  return user;
}

// Takes the user's groups and ids for good; the call that failed, or nullptr.
const char* SwitchTo(const BoardUser& user) {
  // The user id goes last: once it is no longer root's, the process may not change its groups or
  // group ids. Setting the real, effective and saved ids together leaves no root id to return to.
  if (::initgroups(user.name.c_str(), user.gid) != 0) return "initgroups";
  if (::setresgid(user.gid, user.gid, user.gid) != 0) return "setresgid";
  if (::setresuid(user.uid, user.uid, user.uid) != 0) return "setresuid";
  return nullptr;
}

// Makes every owner change of this process and its children fail with `error`: 0, or the errno
// of the call that failed (ENOSYS on an architecture the filter does not know).
#if defined(__x86_64__) || defined(__aarch64__)
int SetChownFilter(int error) {
#if defined(__x86_64__)
  constexpr __u32 kArchitecture = AUDIT_ARCH_X86_64;
#else
  constexpr __u32 kArchitecture = AUDIT_ARCH_AARCH64;
#endif
  // chown and lchown have no call number on aarch64, so the list has four entries on x86-64 and
  // two there.
  constexpr std::array kCalls = {
      __NR_fchown,
      __NR_fchownat,
#ifdef __NR_chown
      __NR_chown,
#endif
#ifdef __NR_lchown
      __NR_lchown,
#endif
  };
  constexpr std::size_t kCount = kCalls.size();
  // Another architecture's call passes (the program is of this one); each call named jumps to the
  // error, past the allow at the end.
  std::array<sock_filter, 4 + kCount + 2> program{};
  // The architecture is tested before the call number, because one number means different calls on
  // different architectures. A match skips one instruction, the allow at 2, and goes on to load
  // the number at 3.
  program[0] = BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, arch));
  program[1] = BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kArchitecture, 1, 0);
  program[2] = BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW);
  program[3] = BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr));
  for (std::size_t i = 0; i < kCount; ++i) {
    // A jump is counted from the next instruction. With four calls, entry 0 sits at 4 and jumps 4,
    // entry 3 sits at 7 and jumps 1; both land on 9, the error. A call that matches none falls
    // through to the allow at 8.
    program[4 + i] = BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<__u32>(kCalls[i]),
                              static_cast<__u8>(kCount - i), 0);
  }
  program[4 + kCount] = BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW);
  // The low 16 bits carry the errno; the mask keeps `error` out of the bits that choose the
  // action.
  program[5 + kCount] =
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (static_cast<__u32>(error) & SECCOMP_RET_DATA));
  sock_fprog filter{};
  filter.len = static_cast<unsigned short>(program.size());
  filter.filter = program.data();
  // Without this flag the kernel refuses a filter from a process that lacks CAP_SYS_ADMIN, as it
  // does once RunAsUser has switched to an ordinary user.
  if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return errno;
  if (::syscall(__NR_seccomp, SECCOMP_SET_MODE_FILTER, 0, &filter) != 0) return errno;
  return 0;
}
#else
int SetChownFilter(int) { return ENOSYS; }
#endif

// What the lock holder tells once it holds the lock (step 0), or which step failed and why.
struct HolderReport {
  int error = 0;
  // Also the index into kSteps in HeldLockFile's constructor: 1 the id switch, 2 open, 3 the lock,
  // 4 fstat.
  int step = 0;
  ino_t inode = 0;
};

// Writes "kesmor tests: WHAT: the errno's text" to the standard error and ends the child.
[[noreturn]] void Abandon(const char* what, int error) {
  // write and _exit bypass stdio, so buffers copied from the parent by the fork are not flushed a
  // second time.
  std::string line = std::string("kesmor tests: ") + what + ": " + std::strerror(error) + "\n";
  if (::write(2, line.data(), line.size()) < 0) ::_exit(126);
  ::_exit(126);
}

// Reads errno on failure, so nothing else may set errno between the failing call and this one.
void Check(bool done, const std::string& what) {
  if (!done) throw std::runtime_error(what + ": " + std::strerror(errno));
}

}  // namespace

// The result is all or nothing: the first step that fails leaves nullopt and its reason, while a
// group or users already made stay on the machine.
std::optional<BoardOperators> MakeBoardOperators(std::string* why) {
  if (::geteuid() != 0) {
    *why = "needs root to make the board's users and group";
    return std::nullopt;
  }
  // One test process at a time adds users: two useradd runs for one name would race.
  const int serial = ::open(kUsersLockFile, O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (serial < 0 || ::flock(serial, LOCK_EX) != 0) {
    *why = std::string("cannot lock ") + kUsersLockFile + ": " + std::strerror(errno);
    if (serial >= 0) ::close(serial);
    return std::nullopt;
  }
  std::optional<BoardOperators> operators;
  // A lambda, so that its early returns still reach the close below, which drops the lock.
  // `operators` is filled only by its last statement.
  [&] {
    if (::getgrnam(kBoardGroupName) == nullptr && RunTool({"groupadd", kBoardGroupName}) != 0) {
      *why = std::string("groupadd ") + kBoardGroupName + " failed";
      return;
    }
    const group* board_group = ::getgrnam(kBoardGroupName);
    if (board_group == nullptr) {
      *why = std::string("group ") + kBoardGroupName + " is missing after groupadd";
      return;
    }
    BoardOperators made;
    made.group = board_group->gr_gid;
    // Pairs each name with the field of `made` it fills; the outsider alone must not be a member.
    for (auto [name, member, user] :
         {std::tuple{kOwnerName, true, &made.owner}, std::tuple{kFirstName, true, &made.first},
          std::tuple{kSecondName, true, &made.second},
          std::tuple{kOutsiderName, false, &made.outsider}}) {
      std::optional<BoardUser> got = MakeUser(name, made.group, member, why);
      if (!got) return;
      *user = *got;
    }
    made.root = BoardUser{"root", 0, 0};
    operators = made;
  }();
  ::close(serial);
  return operators;
}

SubcommandEnd RunAsUser(const std::string& binary, const BoardUser& user, const RunAs& how,
                        const fs::path& directory, const std::vector<std::string>& arguments) {
  // The ids are switched before the filter is set, and the ids, the umask and the filter all carry
  // over an exec into the program.
  RunningSubcommand run(binary, directory, arguments, {}, {}, [&user, &how] {
    if (const char* failed = SwitchTo(user)) Abandon(failed, errno);
    ::umask(how.umask);
    if (how.chown_error != 0) {
      if (int error = SetChownFilter(how.chown_error)) Abandon("seccomp", error);
    }
  });
  return run.Wait();
}

std::string ChownFilterUnavailable() {
  // The probe runs in a child because a seccomp filter cannot be taken off again: set in the test
  // process, it would make the chown calls of UsersBoard fail.
  const pid_t pid = ::fork();
  if (pid < 0) return "fork failed";
  if (pid == 0) {
    if (SetChownFilter(ENOSYS) != 0) ::_exit(1);
    // Giving a file the ids it has always works where the filter is not.
    const int fd = ::open("/dev/null", O_RDONLY);
    struct stat info {};
    if (fd < 0 || ::fstat(fd, &info) != 0) ::_exit(3);
    // The errno is compared as well, so that an fchown failing for another reason does not pass
    // for a working filter.
    const bool failed = ::fchown(fd, info.st_uid, info.st_gid) != 0 && errno == ENOSYS;
    ::_exit(failed ? 0 : 2);
  }
  int raw = 0;
  ::waitpid(pid, &raw, 0);
  if (!WIFEXITED(raw)) return "the probe for a seccomp filter died";
  switch (WEXITSTATUS(raw)) {
    case 0:
      return "";
    case 1:
      return "a seccomp filter cannot be set here (or the architecture is not known)";
    case 2:
      return "a seccomp filter does not make fchown fail here";
    default:
      return "the probe for a seccomp filter could not look at /dev/null";
  }
}

// Returns after the child has reported, so an empty failure() means the lock is already held.
// `ready` carries the report; `release` carries no data, its closing is the signal to end. A
// failing pipe or fork throws, while a failure in the child goes to failure_.
HeldLockFile::HeldLockFile(const BoardUser& user, const fs::path& lock_file) {
  int ready[2];
  int release[2];
  Check(::pipe2(ready, O_CLOEXEC) == 0, "pipe2");
  Check(::pipe2(release, O_CLOEXEC) == 0, "pipe2");
  const std::string where = lock_file.string();
  pid_ = ::fork();
  Check(pid_ >= 0, "fork");
  // Each side closes the pipe ends it does not use. A child that kept release[1] would hold its
  // own pipe open and never see the end of it.
  if (pid_ == 0) {
    ::close(ready[0]);
    ::close(release[1]);
    HolderReport report;
    if (SwitchTo(user) != nullptr) {
      report = {errno, 1, 0};
    } else {
      // Without O_CREAT the file must be there already. The descriptor is left open, so the lock
      // lasts until the process ends.
      const int fd = ::open(where.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
      // l_start and l_len stay 0, which covers the file to its end however far it grows; l_pid has
      // to be 0 for this kind of lock.
      struct flock whole {};
      whole.l_type = F_WRLCK;
      whole.l_whence = SEEK_SET;
      struct stat info {};
      if (fd < 0) {
        report = {errno, 2, 0};
      } else if (::fcntl(fd, F_OFD_SETLK, &whole) != 0) {
        // F_OFD_SETLK does not wait, so a conflicting lock ends up here as step 3.
        report = {errno, 3, 0};
      } else if (::fstat(fd, &info) != 0) {
        report = {errno, 4, 0};
      } else {
        report.inode = info.st_ino;
      }
    }
    if (::write(ready[1], &report, sizeof report) != static_cast<ssize_t>(sizeof report)) {
      ::_exit(1);
    }
    char byte;
    // Sleeps until the parent closes its end or dies, when read returns 0; an interrupted read is
    // started again.
    while (::read(release[0], &byte, 1) != 0 && errno == EINTR) {
    }
    ::_exit(0);
  }
  ::close(ready[1]);
  ::close(release[0]);
  release_ = release[1];
  HolderReport report;
  ssize_t got;
  do {
    got = ::read(ready[0], &report, sizeof report);
  } while (got < 0 && errno == EINTR);
  ::close(ready[0]);
  // The parent has closed its copy of ready[1], so a child that dies early gives end of file (got
  // is 0) and not an endless wait.
  if (got != static_cast<ssize_t>(sizeof report)) {
    failure_ = "the holder ended before it told";
  } else if (report.step != 0) {
    static constexpr const char* kSteps[] = {"", "the id switch", "open", "F_OFD_SETLK", "fstat"};
    failure_ =
        std::string(kSteps[report.step]) + " as " + user.name + ": " + std::strerror(report.error);
  }
  inode_ = report.inode;
}

HeldLockFile::~HeldLockFile() {
  // The pipe is closed before the wait; the other way round, the holder would never end.
  if (release_ >= 0) ::close(release_);
  if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
}

UsersBoard::UsersBoard(const BoardUser& owner, gid_t group, mode_t directory_mode, mode_t file_mode,
                       bool lock_file)
    : board_(parent_.path() / "board") {
  Check(::chmod(parent_.path().c_str(), 0755) == 0, "chmod " + parent_.path().string());
  Check(::mkdir(board_.c_str(), 0700) == 0, "mkdir " + board_.string());
  // Slots 5 to 7 hold thirty dots, which mark them as free, and the loop below gives them no
  // bulletin files.
  std::vector<std::pair<std::string, std::string>> files = {
      {"KESMOR.CFG", "Yes\r\nNo\r\nShared board\r\n0;33;44;\r\n0;30;47;\r\n"},
      {"KESMOR.DAT", DataFileOf({"One", "Two", "Three", "Four", std::string(30, '.'),
                                 std::string(30, '.'), std::string(30, '.'), "Eight"})},
  };
  for (int n : {1, 2, 3, 4, 8}) {
    const std::string number = std::to_string(n);
    files.emplace_back("BULLET" + number + ".BBS", "plain " + number + "\r\n");
    files.emplace_back("BULLET" + number + ".CLR", "ansi " + number + "\r\n");
  }
  for (const auto& [name, bytes] : files) {
    const fs::path file = board_ / name;
    std::ofstream(file, std::ios::binary) << bytes;
    // The stream above is a temporary, so the bytes are written and the file closed before its
    // owner and mode change. chmod then sets the exact mode, whatever the umask.
    Check(::chown(file.c_str(), owner.uid, group) == 0, "chown " + file.string());
    Check(::chmod(file.c_str(), file_mode) == 0, "chmod " + file.string());
  }
  if (lock_file) {
    const fs::path lock = this->lock_file();
    const int fd = ::open(lock.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    Check(fd >= 0, "open " + lock.string());
    // The mode given to open is cut by the umask, so it is set again here. A directory mode of
    // 02770 has the group write bit 020 and gives 0660; 02750 has not and gives 0600.
    const bool made = ::fchown(fd, owner.uid, group) == 0 &&
                      ::fchmod(fd, (directory_mode & S_IWGRP) != 0 ? 0660 : 0600) == 0;
    ::close(fd);
    Check(made, "fchown or fchmod " + lock.string());
  }
  // The directory is handed over last; until here it is mode 0700 and belongs to the process that
  // builds it.
  Check(::chown(board_.c_str(), owner.uid, group) == 0, "chown " + board_.string());
  // After the chown, which may take the setgid bit away.
  Check(::chmod(board_.c_str(), directory_mode) == 0, "chmod " + board_.string());
}

fs::path UsersBoard::history() const { return board_ / kHistoryDirectoryName; }

fs::path UsersBoard::lock_file() const { return board_ / kLockFileName; }

std::string UsersBoard::Read(std::string_view name) const {
  std::ifstream in(board_ / std::string(name), std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::string UsersBoard::Slot(int n) const {
  const std::string table = Read("KESMOR.DAT");
  // Records lie 32 bytes apart and begin with the 30 bytes of description: slot 8 starts at 224
  // and needs a table of at least 254 bytes, otherwise the result is empty.
  const std::size_t at = static_cast<std::size_t>(n - 1) * 32;
  return at + 30 <= table.size() ? table.substr(at, 30) : "";
}

// Two pictures are equal when names, owners, groups, modes and bytes are, so one comparison shows
// whether a command changed the board. Times and link targets are not part of it.
std::string UsersBoard::Picture() const {
  std::vector<std::string> lines;
  for (const auto& item : fs::recursive_directory_iterator(board_)) {
    const std::string name = item.path().lexically_relative(board_).string();
    if (name == kLockFileName) continue;
    struct stat info {};
    // lstat describes a symlink itself, so a link shows without bytes; an entry that has gone
    // since the listing is skipped.
    if (::lstat(item.path().c_str(), &info) != 0) continue;
    std::ostringstream line;
    line << name << " " << info.st_uid << ":" << info.st_gid << " " << std::oct
         << (info.st_mode & 07777) << " ";
    if (S_ISREG(info.st_mode)) {
      std::ifstream in(item.path(), std::ios::binary);
      line << in.rdbuf();
    }
    lines.push_back(line.str());
  }
  // Directory iteration has no fixed order, so the lines are sorted to make pictures comparable.
  std::sort(lines.begin(), lines.end());
  std::string picture;
  for (const std::string& line : lines) picture += line + "\n";
  return picture;
}

}  // namespace kesmor::testing
