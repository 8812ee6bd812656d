#include "operations/operation_unit.h"

#include "input/refusal_tone.h"
#include "operations/program.h"
#include "operations/questions.h"
#include "panel/slot_list.h"

namespace kesmor {

OperationUnit::OperationUnit(Program& program) : program_(program), table_before_(program.table) {
  program_.commands.BeginUnit();
}

OperationUnit::~OperationUnit() {
  if (ended_ || rolled_back_) return;
  // The program is already ending: a put-back that fails is reported in place of that end.
  program_.commands.DeferFailure(program_.commands.RollBackUnit());
  program_.table = table_before_;
}

void OperationUnit::Fail() { program_.commands.FailUnit(); }

bool OperationUnit::EndCommands() {
  if (!program_.commands.unit_failed()) return true;
  const FileFailure failure = program_.commands.RollBackUnit();
  rolled_back_ = true;
  program_.table = table_before_;
  CheckIo(failure.error, failure.place);
  SoundRefusalTone(program_.console);
  return false;
}

void OperationUnit::End(CursorAtEnd cursor, Redraw redraw, int n) {
  const bool done = EndCommands();
  switch (redraw) {
    case Redraw::kNothing:
      break;
    case Redraw::kDescriptionIfDone:
      if (done) RedrawDescription(program_.console, program_.table, n);
      break;
    case Redraw::kSlotListIfDone:
      if (done) RedrawSlotList(program_.console, program_.table);
      break;
    case Redraw::kSlotList:
      RedrawSlotList(program_.console, program_.table);
      break;
  }
  if (cursor == CursorAtEnd::kHiddenBeforeSave) HideCursor(program_);
  SaveBulletinTable(program_);
  // A commit that fails before its record is synced is still rolled back on the way out.
  if (done) program_.commands.CommitUnit();
  ended_ = true;
  if (cursor == CursorAtEnd::kHiddenAfterSave) HideCursor(program_);
}

void OperationUnit::EndWithoutSave() {
  if (EndCommands()) program_.commands.CommitUnit();
  ended_ = true;
}

}  // namespace kesmor
