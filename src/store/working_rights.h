// The ids the program works on a board with: the owner's, when root works on another's board.
#ifndef KESMOR_STORE_WORKING_RIGHTS_H_
#define KESMOR_STORE_WORKING_RIGHTS_H_

#include <sys/types.h>

#include <vector>

namespace kesmor {

// The groups the user database gives `user`: its own group in `group`, and every group it is in,
// its own first, in `groups`. False when it has no entry there.
bool UserGroups(uid_t user, gid_t* group, std::vector<gid_t>* groups);

// The ids the program works on a board with. Run by root on a board directory that belongs to
// another user, it works with that user's rights: the user, its group and its supplementary
// groups become the effective ids for every call on the board, so nothing only root may read can
// reach a board file and every file the program makes is the owner's, as the board software
// expects. Root stays the saved user, so the operator's own rights can be taken back for a file
// the operator names; the process is not dumpable meanwhile. For any other user nothing changes:
// the kernel already gives the board's files the rights of the user running the program.
class WorkingRights {
 public:
  WorkingRights() = default;
  // Gives back the operator's rights for good.
  ~WorkingRights();
  WorkingRights(WorkingRights&& other) noexcept;
  WorkingRights& operator=(WorkingRights&& other) noexcept;
  WorkingRights(const WorkingRights&) = delete;
  WorkingRights& operator=(const WorkingRights&) = delete;

  // Takes the owner's rights when the program runs as root and `owner` is another user (its
  // group from the user database, or `group` when it has no entry there). Gives 0 or the errno
  // value of the failed call; on a failure the operator's rights are kept whole.
  int TakeOwners(uid_t owner, gid_t group);
  // True while the owner's rights are taken.
  bool switched() const { return switched_; }
  // True while AsOperator's rights are in force.
  bool as_operator() const { return as_operator_; }
  uid_t owner() const { return owner_; }

  // Back to the operator's own ids, and again to the owner's. Each gives 0 or the errno value.
  int AsOperator();
  int AsOwner();

 private:
  void GiveBack() noexcept;

  bool switched_ = false;
  bool as_operator_ = false;
  uid_t owner_ = 0;
  gid_t owner_group_ = 0;
  std::vector<gid_t> owner_groups_;
  uid_t operator_user_ = 0;
  gid_t operator_group_ = 0;
  std::vector<gid_t> operator_groups_;
};

// While it lives, the operator's own rights (WorkingRights::AsOperator); the owner's again after.
// `error()` is the failure to take them, 0 when they are taken (or never were switched).
class OperatorRights {
 public:
  explicit OperatorRights(WorkingRights* rights);
  ~OperatorRights();
  OperatorRights(const OperatorRights&) = delete;
  OperatorRights& operator=(const OperatorRights&) = delete;
  int error() const { return error_; }

 private:
  WorkingRights* rights_;
  bool taken_ = false;
  int error_ = 0;
};

}  // namespace kesmor

#endif  // KESMOR_STORE_WORKING_RIGHTS_H_
