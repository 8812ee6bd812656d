// The switch of effective ids to the board owner's, and back to the operator's.
#include "store/working_rights.h"

#include <grp.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <utility>

namespace kesmor {
namespace {

// Moves a process whose effective user is root between two stored sets of ids, the board owner's
// and the operator's. TakeOwners records both sets and makes the first switch; AsOperator and
// AsOwner go back and forth, and GiveBack ends the switch. Each move runs through SetIds, which
// first makes the effective user 0 again, as the kernel allows while the real or saved user is
// root. OperatorRights ties one such round trip to a scope.
int SetIds(uid_t user, gid_t group, const std::vector<gid_t>& groups) {
  // The groups while the effective user may still set them, the user last; the saved ids stay.
  if (::setresuid(static_cast<uid_t>(-1), 0, static_cast<uid_t>(-1)) != 0) return errno;
  if (::setgroups(groups.size(), groups.data()) != 0) return errno;
  if (::setresgid(static_cast<gid_t>(-1), group, static_cast<gid_t>(-1)) != 0) return errno;
  if (::setresuid(static_cast<uid_t>(-1), user, static_cast<uid_t>(-1)) != 0) return errno;
  return 0;
}

}  // namespace

bool UserGroups(uid_t user, gid_t* group, std::vector<gid_t>* groups) {
  passwd entry{};
  passwd* found = nullptr;
  std::vector<char> buffer(16384);
  if (::getpwuid_r(user, &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) {
    return false;
  }
  *group = found->pw_gid;
  int count = 32;
  groups->resize(static_cast<std::size_t>(count));
  while (::getgrouplist(found->pw_name, found->pw_gid, groups->data(), &count) < 0) {
    // A list too short gives -1 and normally the needed number in `count`, say 40, which the next
    // round allots. Where `count` stays at 32 it is doubled to 64, so the loop still moves on.
    if (count <= static_cast<int>(groups->size())) count = static_cast<int>(groups->size()) * 2;
    groups->resize(static_cast<std::size_t>(count));
  }
  groups->resize(static_cast<std::size_t>(count));
  return true;
}

WorkingRights::~WorkingRights() { GiveBack(); }

// The source's `switched_` is cleared, so its destructor leaves the ids alone and only the new
// object gives them back.
WorkingRights::WorkingRights(WorkingRights&& other) noexcept
    : switched_(std::exchange(other.switched_, false)),
      as_operator_(other.as_operator_),
      owner_(other.owner_),
      owner_group_(other.owner_group_),
      owner_groups_(std::move(other.owner_groups_)),
      operator_user_(other.operator_user_),
      operator_group_(other.operator_group_),
      operator_groups_(std::move(other.operator_groups_)) {}

WorkingRights& WorkingRights::operator=(WorkingRights&& other) noexcept {
  if (this != &other) {
    // A switch this object still holds ends first, while the operator's ids it needs are not yet
    // overwritten.
    GiveBack();
    switched_ = std::exchange(other.switched_, false);
    as_operator_ = other.as_operator_;
    owner_ = other.owner_;
    owner_group_ = other.owner_group_;
    owner_groups_ = std::move(other.owner_groups_);
    operator_user_ = other.operator_user_;
    operator_group_ = other.operator_group_;
    operator_groups_ = std::move(other.operator_groups_);
  }
  return *this;
}

int WorkingRights::TakeOwners(uid_t owner, gid_t group) {
  // Here `switched_` keeps its value: when it is false, AsOperator, AsOwner and GiveBack all do
  // nothing later.
  if (switched_ || ::geteuid() != 0 || owner == 0) return 0;
  operator_user_ = ::geteuid();
  operator_group_ = ::getegid();
  const int count = ::getgroups(0, nullptr);
  if (count < 0) return errno;
  operator_groups_.resize(static_cast<std::size_t>(count));
  if (::getgroups(count, operator_groups_.data()) < 0) return errno;
  owner_ = owner;
  owner_group_ = group;
  owner_groups_.clear();
  // UserGroups replaces `owner_group_` with the database's group; without an entry `group` stays
  // and is the only supplementary group.
  if (!UserGroups(owner, &owner_group_, &owner_groups_)) owner_groups_ = {group};
  // Nothing of root's memory for the owner to read through a core file or a debugger.
  if (::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) != 0) return errno;
  if (int error = SetIds(owner_, owner_group_, owner_groups_)) {
    SetIds(operator_user_, operator_group_, operator_groups_);
    return error;
  }
  switched_ = true;
  as_operator_ = false;
  return 0;
}

int WorkingRights::AsOperator() {
  if (!switched_ || as_operator_) return 0;
  if (int error = SetIds(operator_user_, operator_group_, operator_groups_)) return error;
  as_operator_ = true;
  return 0;
}

int WorkingRights::AsOwner() {
  if (!switched_ || !as_operator_) return 0;
  if (SetIds(owner_, owner_group_, owner_groups_) != 0) {
    // Neither the owner's nor the operator's for certain: nothing more may be done on the board.
    std::abort();
  }
  as_operator_ = false;
  return 0;
}

void WorkingRights::GiveBack() noexcept {
  if (!switched_) return;
  SetIds(operator_user_, operator_group_, operator_groups_);
  switched_ = false;
  as_operator_ = false;
}

// With the operator's rights already in force `taken_` stays false, so an inner object's end does
// not take them from the outer one.
OperatorRights::OperatorRights(WorkingRights* rights) : rights_(rights) {
  if (rights_ == nullptr || !rights_->switched() || rights_->as_operator()) return;
  error_ = rights_->AsOperator();
  taken_ = error_ == 0;
}

OperatorRights::~OperatorRights() {
  if (taken_) rights_->AsOwner();
}

}  // namespace kesmor
