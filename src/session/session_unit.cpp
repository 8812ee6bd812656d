#include "session/session_unit.h"

#include "base/program_end.h"

namespace kesmor {

SessionUnit::SessionUnit(BoardSession& session) : session_(session), table_before_(session.table) {
  session_.commands.BeginUnit();
}

SessionUnit::~SessionUnit() {
  if (ended_ || rolled_back_) return;
  // The program is already ending: a put-back that fails is reported in place of that end.
  session_.commands.DeferFailure(session_.commands.RollBackUnit());
  session_.table = table_before_;
}

void SessionUnit::Fail() { session_.commands.FailUnit(); }

bool SessionUnit::EndCommands() {
  if (!session_.commands.unit_failed()) return true;
  const FileFailure failure = session_.commands.RollBackUnit();
  rolled_back_ = true;
  session_.table = table_before_;
  CheckIo(failure.error, failure.place);
  return false;
}

Verdict SessionUnit::End(Verdict verdict, const VerbPolicy& policy) {
  const bool done = EndCommands();
  if (!done && verdict == Verdict::kDone) verdict = Verdict::kFailed;
  if (policy.watcher != nullptr) policy.watcher->FileWorkEnded(verdict);
  // The menus as the exit's Y writes them, then KESMOR.DAT: one unit with the verb's files.
  if (done && verdict == Verdict::kDone && policy.menus) session_.WriteMenus();
  session_.SaveTable();
  // A commit that fails before its record is synced is still rolled back on the way out.
  if (done) session_.commands.CommitUnit();
  ended_ = true;
  return verdict;
}

Verdict SessionUnit::EndWithoutSave(const VerbPolicy& policy) {
  const bool done = EndCommands();
  const Verdict verdict = done ? Verdict::kDone : Verdict::kFailed;
  if (policy.watcher != nullptr) policy.watcher->FileWorkEnded(verdict);
  if (done) session_.commands.CommitUnit();
  ended_ = true;
  return verdict;
}

}  // namespace kesmor
