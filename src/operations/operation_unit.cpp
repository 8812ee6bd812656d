// What the keys' screen does when a verb's file work ends, and the keys' own units.
#include "operations/operation_unit.h"

#include "operations/operations.h"

#include "input/refusal_tone.h"
#include "operations/program.h"
#include "panel/slot_list.h"

namespace kesmor {
namespace {

// True for a verdict that is neither done nor put back. A put-back verb therefore still reaches
// the redraw switch.
bool Refused(Verdict verdict) { return verdict != Verdict::kDone && !PutBack(verdict); }

}  // namespace

// policy_ is built with this object as its watcher, so the object must stay at its address for the
// whole verb call.
KeysEnding::KeysEnding(Program& program, Redraw redraw, int n, CursorAtEnd cursor)
    : program_(program), redraw_(redraw), n_(n), cursor_(cursor), policy_(KeysPolicy(this)) {}

void KeysEnding::FileWorkEnded(Verdict verdict) {
  if (PutBack(verdict)) SoundRefusalTone(program_.console);
  const bool done = verdict == Verdict::kDone;
  // A refused verb draws nothing, whatever was asked. A put-back verb draws only under kSlotList,
  // because done is false for the other two.
  switch (Refused(verdict) ? Redraw::kNothing : redraw_) {
    case Redraw::kNothing:
      break;
    case Redraw::kDescriptionIfDone:
      if (done) RedrawDescription(program_.console, program_.session.table, n_);
      break;
    case Redraw::kSlotListIfDone:
      if (done) RedrawSlotList(program_.console, program_.session.table);
      break;
    case Redraw::kSlotList:
      RedrawSlotList(program_.console, program_.session.table);
      break;
  }
  if (cursor_ == CursorAtEnd::kHiddenBeforeSave) HideCursor(program_);
}

OperationUnit::OperationUnit(Program& program) : program_(program), unit_(program.session) {}

void OperationUnit::End(CursorAtEnd cursor, Redraw redraw, int n) {
  // The temporary watcher lives until this statement ends. It does not act on kHiddenAfterSave, so
  // that hiding follows once End has returned.
  unit_.End(Verdict::kDone, KeysEnding(program_, redraw, n, cursor));
  if (cursor == CursorAtEnd::kHiddenAfterSave) HideCursor(program_);
}

void OperationUnit::EndWithoutSave() {
  unit_.EndWithoutSave(KeysEnding(program_, Redraw::kNothing, 0, CursorAtEnd::kUntouched));
}

}  // namespace kesmor
