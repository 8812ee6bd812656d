#ifndef KESMOR_OPERATIONS_OPERATION_UNIT_H_
#define KESMOR_OPERATIONS_OPERATION_UNIT_H_

#include "board/bulletin_table.h"

namespace kesmor {

struct Program;

// Makes an operation's file commands one unit, from construction to Finish:
//
//   OperationUnit unit(program);
//   ... change the table, program.commands.Run ...
//   unit.EndCommands();        // on failure: files and table put back, refusal tone
//   ... redraw ...
//   SaveBulletinTable(program);
//   unit.Finish();             // what was kept aside is removed
//
// A unit destroyed before Finish (the program ending through ProgramEnd on the way) puts every
// file and the table back as they were when it began, so KESMOR.DAT and the files agree.
class OperationUnit {
 public:
  explicit OperationUnit(Program& program);
  ~OperationUnit();
  OperationUnit(const OperationUnit&) = delete;
  OperationUnit& operator=(const OperationUnit&) = delete;

  // Fails the unit as a failed command does: the remaining commands are skipped.
  void Fail();

  // Ends the file commands. When the unit failed, every file is put back, the table returns to
  // what it held when the unit began and the refusal tone sounds; gives false then. Kept-aside
  // files stay kept until Finish. Calling it again does nothing more.
  bool EndCommands();
  // After the save: ends the unit (EndCommands first if it was not called), removing what was
  // kept aside.
  void Finish();

 private:
  Program& program_;
  BulletinTable table_before_;
  bool commands_ended_ = false;
  bool rolled_back_ = false;
  bool finished_ = false;
};

}  // namespace kesmor

#endif  // KESMOR_OPERATIONS_OPERATION_UNIT_H_
