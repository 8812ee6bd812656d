// The screen's part of a verb run from the keys, and file work at the keys made one unit.
#ifndef KESMOR_OPERATIONS_OPERATION_UNIT_H_
#define KESMOR_OPERATIONS_OPERATION_UNIT_H_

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

// Makes file work done straight on the program's session one unit, from construction to End, as
// the verbs' units do (SessionUnit); the exit's saves (the menu files and KESMOR.DAT) are one.
class OperationUnit {
 public:
  explicit OperationUnit(Program& program);
  OperationUnit(const OperationUnit&) = delete;
  OperationUnit& operator=(const OperationUnit&) = delete;

  // Fails the unit as a failed command does: the remaining commands are skipped.
  void Fail() { unit_.Fail(); }

  // The ending every operation shares, on every path: SessionUnit::End with the screen's part
  // (KeysEnding), then the cursor hidden after the save where `cursor` says.
  void End(CursorAtEnd cursor, Redraw redraw = Redraw::kNothing, int n = 0);
  // The ending of a unit that leaves KESMOR.DAT out (the menus that C writes): the file commands
  // end as in End, then the unit is committed; nothing is redrawn or saved, the cursor untouched.
  void EndWithoutSave();

 private:
  Program& program_;
  SessionUnit unit_;
};

}  // namespace kesmor

#endif  // KESMOR_OPERATIONS_OPERATION_UNIT_H_
