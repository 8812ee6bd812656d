#ifndef KESMOR_TESTS_SUPPORT_BOARD_OPERATORS_H_
#define KESMOR_TESTS_SUPPORT_BOARD_OPERATORS_H_

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/headless.h"
#include "support/subcommand_run.h"

namespace kesmor::testing {

// A user of this machine as the tests run the program with its rights: its name, its id and its
// primary group (its other groups come from the user database).
struct BoardUser {
  std::string name;
  uid_t uid = 0;
  gid_t gid = 0;
};

// The users of a board several operators share: the group kesmor-t-board; its owner kesmor-t-own
// and the operators kesmor-t-op1 and kesmor-t-op2, members of the group; kesmor-t-out, no member;
// and root.
struct BoardOperators {
  gid_t group = 0;
  BoardUser owner;
  BoardUser first;
  BoardUser second;
  BoardUser outsider;
  BoardUser root;
};

inline constexpr char kBoardGroupName[] = "kesmor-t-board";

// Makes the group and the users where they are missing (groupadd, useradd without a home), one
// test process at a time (an flock on a file in /tmp), and leaves them for the next run. Needs
// root; nullopt, with the reason in `why`, when they cannot be made.
std::optional<BoardOperators> MakeBoardOperators(std::string* why);

// How the program is run as a user.
struct RunAs {
  mode_t umask = 022;
  // Not 0: every call that changes a file's owner (fchown, fchownat, chown, lchown) fails with
  // this errno, as on a file system that cannot own files (a seccomp filter, set before the exec).
  int chown_error = 0;
};

// The built program (`binary`) run to its end as `user`: its groups from the user database,
// its real, effective and saved ids the user's, the umask given, in `directory`, with
// `arguments`; standard input /dev/null, TERM unset. A run that could not be set up ends 126
// with the reason on its standard error.
SubcommandEnd RunAsUser(const std::string& binary, const BoardUser& user, const RunAs& how,
                        const std::filesystem::path& directory,
                        const std::vector<std::string>& arguments);

// Empty when a filter of RunAs::chown_error can be set on this machine; why not otherwise.
std::string ChownFilterUnavailable();

// A process running as `user` that opens `lock_file` for writing (never through a symlink) and
// holds a write lock on all of it (an open file description lock) until this goes. It took the
// user's ids without an exec, so the kernel keeps its /proc entries from the user (it is not
// dumpable): only root sees what it holds.
class HeldLockFile {
 public:
  HeldLockFile(const BoardUser& user, const std::filesystem::path& lock_file);
  ~HeldLockFile();
  HeldLockFile(const HeldLockFile&) = delete;
  HeldLockFile& operator=(const HeldLockFile&) = delete;

  // Empty once the lock is held; what failed otherwise.
  const std::string& failure() const { return failure_; }
  pid_t pid() const { return pid_; }
  // The inode of the file it holds.
  ino_t inode() const { return inode_; }

 private:
  pid_t pid_ = -1;
  int release_ = -1;  // the holder ends when this end of its pipe is closed
  ino_t inode_ = 0;
  std::string failure_;
};

// A board directory of `owner`'s in a fresh temporary directory that every user may pass: the
// directory of group `group` and mode `directory_mode` (02770 for a group board), holding a small
// valid board, ANSI files on, whose files are the owner's, of group `group`, mode `file_mode`.
// Slots 1 to 4 and 8 are in use ("One" .. "Four", "Eight"), each with BULLETn.BBS
// ("plain n\r\n") and BULLETn.CLR ("ansi n\r\n"). With `lock_file`, the board's lock file is
// there as the owner's first run would have left it: the owner's, of group `group`, 0660 (0600
// when the directory's group may not write it).
class UsersBoard {
 public:
  UsersBoard(const BoardUser& owner, gid_t group, mode_t directory_mode = 02770,
             mode_t file_mode = 0660, bool lock_file = false);

  const std::filesystem::path& path() const { return board_; }
  // The temporary directory that holds the board (mode 0755).
  const std::filesystem::path& parent() const { return parent_.path(); }
  std::filesystem::path history() const;
  std::filesystem::path lock_file() const;

  // The bytes of a file of the board; empty when it cannot be read.
  std::string Read(std::string_view name) const;
  // Slot n's description as KESMOR.DAT holds it: its 30 bytes, padding included.
  std::string Slot(int n) const;
  // Every entry below the board directory but the lock file: its name, owner, group, mode and
  // bytes, one line each, sorted.
  std::string Picture() const;

 private:
  TempDirectory parent_;
  std::filesystem::path board_;
};

}  // namespace kesmor::testing

#endif  // KESMOR_TESTS_SUPPORT_BOARD_OPERATORS_H_
