#ifndef KESMOR_OPERATIONS_OPERATION_UNIT_H_
#define KESMOR_OPERATIONS_OPERATION_UNIT_H_

#include "board/bulletin_table.h"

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

// Makes an operation's file commands one unit, from construction to End:
//
//   OperationUnit unit(program);
//   ... change the table, program.commands.Run ...
//   unit.End(CursorAtEnd::kHiddenAfterSave, Redraw::kDescriptionIfDone, n);
//
// A unit destroyed before End (the program ending through ProgramEnd on the way) puts every file
// and the table back as they were when it began, so KESMOR.DAT and the files agree; a put-back
// that fails then replaces that end's report (CommandProcessor::deferred_failure). The exit's
// saves (the menu files and KESMOR.DAT) are one unit too.
class OperationUnit {
 public:
  explicit OperationUnit(Program& program);
  ~OperationUnit();
  OperationUnit(const OperationUnit&) = delete;
  OperationUnit& operator=(const OperationUnit&) = delete;

  // Fails the unit as a failed command does: the remaining commands are skipped.
  void Fail();

  // The ending every operation shares, on every path. The file commands end: when the unit
  // failed, every file is put back, the table returns to what it held when the unit began and the
  // refusal tone sounds (a put-back that fails ends the program through FatalError). Then what
  // `redraw` names is redrawn (slot n's description for kDescriptionIfDone), the table saved as
  // part of the unit, the unit committed (CommandProcessor::CommitUnit: what was kept aside
  // removed), and the cursor hidden where `cursor` says.
  void End(CursorAtEnd cursor, Redraw redraw = Redraw::kNothing, int n = 0);
  // The ending of a unit that leaves KESMOR.DAT out (the menus that C writes): the file commands
  // end as in End, then the unit is committed; nothing is redrawn or saved, the cursor untouched.
  void EndWithoutSave();

 private:
  // Ends the file commands as End describes; false when the unit failed and was put back.
  bool EndCommands();

  Program& program_;
  BulletinTable table_before_;
  bool rolled_back_ = false;
  bool ended_ = false;
};

}  // namespace kesmor

#endif  // KESMOR_OPERATIONS_OPERATION_UNIT_H_
