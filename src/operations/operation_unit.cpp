#include "operations/operation_unit.h"

#include "input/refusal_tone.h"
#include "operations/program.h"

namespace kesmor {

OperationUnit::OperationUnit(Program& program) : program_(program), table_before_(program.table) {
  program_.commands.BeginUnit();
}

OperationUnit::~OperationUnit() {
  if (finished_ || rolled_back_) return;
  program_.commands.RollBackUnit();
  program_.table = table_before_;
}

void OperationUnit::Fail() { program_.commands.FailUnit(); }

bool OperationUnit::EndCommands() {
  if (commands_ended_) return !rolled_back_;
  commands_ended_ = true;
  if (!program_.commands.unit_failed()) return true;
  program_.commands.RollBackUnit();
  rolled_back_ = true;
  program_.table = table_before_;
  SoundRefusalTone(program_.console);
  return false;
}

void OperationUnit::Finish() {
  EndCommands();
  if (!rolled_back_) program_.commands.CommitUnit();
  finished_ = true;
}

}  // namespace kesmor
