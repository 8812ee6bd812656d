// A verb's unit: begun with the verb, ended by the save and the commit, put back if left open.
#include "board/session_unit.h"

#include <cstdint>

#include "base/board_names.h"
#include "base/program_end.h"

namespace kesmor {

SessionUnit::SessionUnit(BoardSession& session, Ending ending)
    : session_(session), table_before_(session.table) {
  unit_ = session_.work.BeginUnit();
  if (ending == Ending::kSave) session_.work.Announce(kDataFileName);
}

SessionUnit::~SessionUnit() {
  if (session_.work.unit() != unit_) return;
  // The program is already ending: a put-back that fails is reported in place of that end.
  session_.work.DeferFailure(session_.work.RollBackUnit());
  session_.table = table_before_;
}

void SessionUnit::Fail() { session_.work.FailUnit(); }

bool SessionUnit::EndFileWork() {
  // The verb's planned moves are made now: one that fails fails the unit as its step would have.
  session_.work.FinishMoves();
  if (!session_.work.unit_failed()) return true;
  const FileFailure failure = session_.work.RollBackUnit();
  session_.table = table_before_;
  CheckIo(failure.error, failure.place);
  return false;
}

Verdict SessionUnit::End(Verdict verdict, const VerbPolicy& policy) {
  const bool done = EndFileWork();
  if (!done && verdict == Verdict::kDone) verdict = Verdict::kFailed;
  if (policy.watcher != nullptr) policy.watcher->FileWorkEnded(verdict);
  // The menus as the exit's Y writes them, then KESMOR.DAT: one unit with the verb's files.
  if (done && verdict == Verdict::kDone && policy.menus) session_.WriteMenus();
  session_.SaveTable();
  // The slots whose descriptions changed; the engine adds those whose files did.
  for (int n = 1; n <= kSlotCount; ++n) {
    if (session_.table.slot(n) != table_before_.slot(n)) {
      session_.work.note().slots |= std::uint32_t{1} << (n - 1);
    }
  }
  // A commit that fails before its record is synced is still rolled back on the way out.
  if (done) session_.work.CommitUnit();
  return verdict;
}

Verdict SessionUnit::EndWithoutSave(const VerbPolicy& policy) {
  const bool done = EndFileWork();
  const Verdict verdict = done ? Verdict::kDone : Verdict::kFailed;
  if (policy.watcher != nullptr) policy.watcher->FileWorkEnded(verdict);
  if (done) session_.work.CommitUnit();
  return verdict;
}

}  // namespace kesmor
