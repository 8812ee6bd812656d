#include "operations/operation_unit.h"

#include "input/refusal_tone.h"
#include "operations/program.h"

namespace kesmor {

OperationUnit::OperationUnit(Program& program) : program_(program), table_before_(program.table) {
  program_.commands.BeginUnit();
}

OperationUnit::~OperationUnit() {
  if (finished_ || rolled_back_) return;
  // The program is already ending: a put-back that fails is reported in place of that end.
  program_.commands.DeferFailure(program_.commands.RollBackUnit());
  program_.table = table_before_;
}

void OperationUnit::Fail() { program_.commands.FailUnit(); }

bool OperationUnit::EndCommands() {
  if (commands_ended_) return !rolled_back_;
  commands_ended_ = true;
  if (!program_.commands.unit_failed()) return true;
  const FileFailure failure = program_.commands.RollBackUnit();
  rolled_back_ = true;
  program_.table = table_before_;
  CheckIo(failure.error, failure.place);
  SoundRefusalTone(program_.console);
  return false;
}

void OperationUnit::Finish() {
  EndCommands();
  if (!rolled_back_) program_.commands.CommitUnit();
  finished_ = true;
}

}  // namespace kesmor
