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

Verdict SessionUnit::End(Verdict verdict, const VerbEnding& ending) {
  const bool done = !session_.commands.unit_failed();
  if (!done) {
    const FileFailure failure = session_.commands.RollBackUnit();
    rolled_back_ = true;
    session_.table = table_before_;
    CheckIo(failure.error, failure.place);
    if (verdict == Verdict::kDone) verdict = Verdict::kFailed;
  }
  if (ending.before_save) ending.before_save(verdict);
  session_.SaveTable();
  // A commit that fails before its record is synced is still rolled back on the way out.
  if (done) session_.commands.CommitUnit();
  ended_ = true;
  return verdict;
}

}  // namespace kesmor
