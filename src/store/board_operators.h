// Who works a board, and how the files the program makes there are shared among them.
#ifndef KESMOR_STORE_BOARD_OPERATORS_H_
#define KESMOR_STORE_BOARD_OPERATORS_H_

#include <sys/types.h>

#include <map>

#include "store/file_system.h"

namespace kesmor {

// Who works a board, and how the files the program makes there are shared among them.
//
// A board directory its group may write is a group board (unless it is sticky, where no one may
// replace another's files, as /tmp is): its operators are its owner, root and
// the members of its group, each the equal of the others. Every file and directory the program
// makes or replaces there belongs to the board's group and is readable and writable by it (a
// directory searchable and set-group-ID too), whatever the umask of the operator at work; the
// others' bits stay as the umask gives them. On any other board the operators are its owner and
// root. The user running the program counts as one wherever it works.
//
// A file is the program's own, to be read and played, only when an operator made it and no one
// else may write it: no write bit for others, and the group's only on a group board for a file of
// the board's group.
class BoardOperators {
 public:
  // A board no one shares: only the running user's and root's files are trusted.
  BoardOperators() = default;
  // The operators of the board directory `board` (its fstat).
  explicit BoardOperators(const FileStatus& board);

  bool shared() const { return shared_; }
  gid_t group() const { return group_; }

  // True for root, the board's owner, the running user and, on a group board, the members of its
  // group as the user database has them.
  bool IsOperator(uid_t user) const;
  // True when the entry (an lstat or an fstat) may be acted on as the program's own: an
  // operator's, writable by no one else (a symlink's bits mean nothing).
  bool Trusts(const FileStatus& entry) const;
  // The group and others' write bits that a file of the group `group` may carry and be trusted.
  mode_t AllowedWrites(gid_t group) const;

  // The mode a file is made with (before the umask): `mode`, with the group's read and write on
  // a group board.
  mode_t FileMode(mode_t mode) const;
  // Gives the file or directory open at `fd`, just made or about to replace a board file, to the
  // board's group, readable and writable by it (a directory searchable and set-group-ID), on a
  // group board; nothing elsewhere. Group bits are added only once the group is the board's:
  // where this user may not give it the group, the file keeps its own group and mode. 0, or the
  // errno value of the failed call.
  int Share(FileSystem& files, int fd) const;

 private:
  bool shared_ = false;
  uid_t owner_ = 0;
  gid_t group_ = 0;
  // The members of the board's group looked up so far.
  mutable std::map<uid_t, bool> members_;
};

}  // namespace kesmor

#endif  // KESMOR_STORE_BOARD_OPERATORS_H_
