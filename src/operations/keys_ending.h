// The screen's part of a verb run from the keys: its redraw, refusal tone and cursor.
#ifndef KESMOR_OPERATIONS_KEYS_ENDING_H_
#define KESMOR_OPERATIONS_KEYS_ENDING_H_

#include "board/board_session.h"
#include "board/session_unit.h"

namespace kesmor {

struct Program;

// What an operation redraws once its file commands have ended.
enum class Redraw {
  kNothing,            // it was refused before anything changed
  kDescriptionIfDone,  // the one slot's description, unless the commands failed
  kSlotListIfDone,     // every slot line, unless the commands failed
  kSlotList,           // every slot line, also when a failure has put the table back
};

// When an operation hides the cursor it showed: after the save (most of them), before the save
// (Insert), or never (Pack, which never shows it).
enum class CursorAtEnd { kHiddenAfterSave, kHiddenBeforeSave, kUntouched };

// The screen's part of a session verb run from the keys, told before the save: a verb put back
// sounds the refusal tone; a verb that was not refused redraws what `redraw` names (slot n's
// description for kDescriptionIfDone); with kHiddenBeforeSave the cursor is hidden before the
// save. The caller hides it after the save itself (HideCursor) for kHiddenAfterSave. Made where a
// verb is called, it lives as long as that call: `program.session.Add(n, b, KeysEnding(...))`.
class KeysEnding : public VerbWatcher {
 public:
  KeysEnding(Program& program, Redraw redraw, int n = 0,
             CursorAtEnd cursor = CursorAtEnd::kHiddenAfterSave);
  KeysEnding(const KeysEnding&) = delete;
  KeysEnding& operator=(const KeysEnding&) = delete;

  // The keys' policy (KeysPolicy) with this screen as its watcher.
  operator const VerbPolicy&() const { return policy_; }
  void FileWorkEnded(Verdict verdict) override;

 private:
  Program& program_;
  Redraw redraw_;
  int n_;
  CursorAtEnd cursor_;
  VerbPolicy policy_;
};

}  // namespace kesmor

#endif  // KESMOR_OPERATIONS_KEYS_ENDING_H_
