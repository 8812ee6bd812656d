// The keys' ending of a verb declared in keys_ending.h.
#include "operations/keys_ending.h"

#include "operations/operations.h"

#include "input/refusal_tone.h"
#include "operations/program.h"
#include "panel/slot_list.h"

namespace kesmor {
namespace {

// A verdict is one of three kinds: done, put back after a failure, or refused, which is whatever
// remains.
bool Refused(Verdict verdict) { return verdict != Verdict::kDone && !PutBack(verdict); }

}  // namespace

// The policy holds this object's address as its watcher, so a copy's policy would still point at
// the original.
KeysEnding::KeysEnding(Program& program, Redraw redraw, int n, CursorAtEnd cursor)
    : program_(program), redraw_(redraw), n_(n), cursor_(cursor), policy_(KeysPolicy(this)) {}

void KeysEnding::FileWorkEnded(Verdict verdict) {
  if (PutBack(verdict)) SoundRefusalTone(program_.console);
  const bool done = verdict == Verdict::kDone;
  // A refusal overrides the requested redraw. A verb put back keeps it, but then only kSlotList
  // draws, since the IfDone cases also need kDone.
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

}  // namespace kesmor
