// A verb's file work made one unit: done whole, or put back with the table as it was.
#ifndef KESMOR_BOARD_SESSION_UNIT_H_
#define KESMOR_BOARD_SESSION_UNIT_H_

#include "board/board_session.h"
#include "board/bulletin_table.h"

namespace kesmor {

// Makes a verb's file work one unit, from construction to End; a unit that ends with End
// announces KESMOR.DAT (BoardWork::Announce) from the start, so that the save needs no journal
// write of its own. A unit destroyed before End
// (the program ending through ProgramEnd on the way) puts every file and the table back as they
// were when it began, so KESMOR.DAT and the files agree; a put-back that fails then replaces that
// end's report (BoardWork::deferred_failure).
class SessionUnit {
 public:
  // What the unit's ending writes: the table (End), or not (EndWithoutSave).
  enum class Ending { kSave, kWithoutSave };
  explicit SessionUnit(BoardSession& session, Ending ending = Ending::kSave);
  ~SessionUnit();
  SessionUnit(const SessionUnit&) = delete;
  SessionUnit& operator=(const SessionUnit&) = delete;

  // Fails the unit as a failed step does: the remaining steps are skipped.
  void Fail();
  // The ending every verb shares, on every path. The file work ends: when the unit failed,
  // every file is put back and the table returns to what it held when the unit began (a put-back
  // that fails ends the program through FatalError), and a kDone verdict becomes kFailed. Then
  // the policy's watcher hears the verdict, the table is saved as part of the unit and the unit
  // committed (BoardWork::CommitUnit). Gives the verdict.
  Verdict End(Verdict verdict, const VerbPolicy& policy = {});
  // The ending of a unit that leaves KESMOR.DAT out (the menus alone): as End, without the save.
  Verdict EndWithoutSave(const VerbPolicy& policy = {});

 private:
  // The file work ends; when the unit failed, everything is put back (End).
  bool EndFileWork();

  BoardSession& session_;
  BulletinTable table_before_;
  // The board work's unit this one is (BoardWork::unit): once it is no longer open, committed or
  // put back, nothing is left to do at the end.
  std::uint64_t unit_ = 0;
};

}  // namespace kesmor

#endif  // KESMOR_BOARD_SESSION_UNIT_H_
