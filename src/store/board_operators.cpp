// A board's operators: its owner, root and, on a group board, the members of its group.
#include "store/board_operators.h"

#include <unistd.h>

#include <algorithm>
#include <vector>

#include "store/working_rights.h"

namespace kesmor {
namespace {

constexpr mode_t kGroupReadWrite = S_IRGRP | S_IWGRP;

// Whether the user database makes `user` a member of `group`, its own group or a further one.
bool MemberOf(uid_t user, gid_t group) {
  gid_t own = 0;
  std::vector<gid_t> groups;
  if (!UserGroups(user, &own, &groups)) return false;
  return own == group || std::find(groups.begin(), groups.end(), group) != groups.end();
}

}  // namespace

BoardOperators::BoardOperators(const FileStatus& board)
    : shared_((board.mode & S_IWGRP) != 0 && (board.mode & S_ISVTX) == 0),
      owner_(board.owner),
      group_(board.group) {}

bool BoardOperators::IsOperator(uid_t user) const {
  if (user == 0 || user == owner_ || user == ::geteuid()) return true;
  if (!shared_) return false;
  const auto known = members_.find(user);
  if (known != members_.end()) return known->second;
  const bool member = MemberOf(user, group_);
  members_.emplace(user, member);
  return member;
}

mode_t BoardOperators::AllowedWrites(gid_t group) const {
  return shared_ && group == group_ ? S_IWGRP : 0;
}

bool BoardOperators::Trusts(const FileStatus& entry) const {
  if (!IsOperator(entry.owner)) return false;
  if (entry.link()) return true;
  return (entry.mode & (S_IWGRP | S_IWOTH) & ~AllowedWrites(entry.group)) == 0;
}

mode_t BoardOperators::FileMode(mode_t mode) const {
  return shared_ ? mode | kGroupReadWrite : mode;
}

int BoardOperators::Share(FileSystem& files, int fd) const {
  if (!shared_) return 0;
  FileStatus made;
  if (int error = files.StatOpen(fd, &made)) return error;
  if (made.group != group_) {
    // Where this user may not give it the board's group, the file stays as it is.
    if (int error = files.SetOwnerAndMode(fd, made.owner, group_, made.mode & 07777)) return error;
    if (int error = files.StatOpen(fd, &made)) return error;
    if (made.group != group_) return 0;
  }
  const mode_t wanted = made.directory() ? S_ISGID | S_IRWXG : kGroupReadWrite;
  const mode_t mode = (made.mode & 07777) | wanted;
  if (mode == (made.mode & 07777)) return 0;
  return files.SetOwnerAndMode(fd, made.owner, made.group, mode);
}

}  // namespace kesmor
