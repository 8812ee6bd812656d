#include "operations/operation_unit.h"

#include "input/refusal_tone.h"
#include "operations/program.h"
#include "operations/questions.h"
#include "panel/slot_list.h"

namespace kesmor {
namespace {

bool Refused(Verdict verdict) { return verdict != Verdict::kDone && !PutBack(verdict); }

}  // namespace

VerbEnding KeysEnding(Program& program, Redraw redraw, int n, CursorAtEnd cursor) {
  VerbEnding ending;
  ending.keys = true;
  ending.before_save = [&program, redraw, n, cursor](Verdict verdict) {
    if (PutBack(verdict)) SoundRefusalTone(program.console);
    const bool done = verdict == Verdict::kDone;
    switch (Refused(verdict) ? Redraw::kNothing : redraw) {
      case Redraw::kNothing:
        break;
      case Redraw::kDescriptionIfDone:
        if (done) RedrawDescription(program.console, program.table, n);
        break;
      case Redraw::kSlotListIfDone:
        if (done) RedrawSlotList(program.console, program.table);
        break;
      case Redraw::kSlotList:
        RedrawSlotList(program.console, program.table);
        break;
    }
    if (cursor == CursorAtEnd::kHiddenBeforeSave) HideCursor(program);
  };
  return ending;
}

OperationUnit::OperationUnit(Program& program) : program_(program), unit_(program.session) {}

void OperationUnit::End(CursorAtEnd cursor, Redraw redraw, int n) {
  unit_.End(Verdict::kDone, KeysEnding(program_, redraw, n, cursor));
  if (cursor == CursorAtEnd::kHiddenAfterSave) HideCursor(program_);
}

void OperationUnit::EndWithoutSave() {
  unit_.EndWithoutSave(KeysEnding(program_, Redraw::kNothing, 0, CursorAtEnd::kUntouched));
}

}  // namespace kesmor
