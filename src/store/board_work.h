// The board's file work: installing, moving and removing files, each step within a unit.
#ifndef KESMOR_STORE_BOARD_WORK_H_
#define KESMOR_STORE_BOARD_WORK_H_

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/program_end.h"
#include "store/dos_text_file.h"
#include "store/replacement_file.h"
#include "store/unit_engine.h"

namespace kesmor {

class BoardLock;

// One step of file work, as its names: the sources a bulletin file is installed from (none for a
// removal) and the name the step writes, moves to or removes.
struct FileWork {
  std::vector<std::string> sources;
  std::string target;
};

// What became of one step.
enum class WorkOutcome {
  kDone,      // the step did its work
  kNoSource,  // no source (or, for a removal, no such file): nothing changed; not a failure
  kFailed,    // a source exists but the work could not be done: read-only target, no space, I/O
  kSkipped,   // not run: an earlier step of the running unit failed
};

// Told how far the data of the running step has got, after every piece of it (a few MB), and
// once more when any step that ran (not a skipped one) has ended, with its outcome.
class ProgressObserver {
 public:
  virtual ~ProgressObserver() = default;
  // `done` of `total` bytes of the step's data are written.
  virtual void FileWorkAdvanced(const FileWork& work, std::uint64_t done, std::uint64_t total) = 0;
  virtual void FileWorkEnded(const FileWork& work, WorkOutcome outcome) = 0;
};

// Does the file work of the operations on the board directory, with the file system itself
// (BoardDirectory::files): no shell and no child process. Names resolve through the board
// directory; an operator's name is a path to open, whatever characters it holds. A target, a moved
// or a removed name outside the board directory fails the step.
//
// An installed file is a ReplacementFile: the target is always either its old content whole or
// the new content whole. A read-only target (no write bits, whoever runs the program) fails the
// step, as does the removal of a read-only file. A failed directory sync ends the program
// (FatalError, 0210:0900). Sources are opened as BoardDirectory::OpenForReading opens them (a
// symlink only as the protected-symlinks rule allows); an install whose one source is the one
// source of the install just before it reads the descriptor that install read once more, so a
// file named for both of a bulletin's files gives both the same bytes. A name that cannot be
// resolved (a directory listing failing) fails the step.
//
// One word for one thing: to keep a name is to record it in the unit's journal and keep its
// original aside (a further name of it), so that the unit can put it back; KeepAndRemove and
// KeepAndReturn keep a name that leaves with the unit, or whose file comes back at its end.
//
// While a unit is open (BeginUnit), whatever a step, a KeepAndRemove or a file flushed through
// this object (Flush) replaces or removes is kept by the unit's engine (UnitEngine);
// CommitUnit and RollBackUnit are the engine's commit and rollback. After a failed step the unit's
// remaining steps are skipped. A step that finds every hidden name it would use taken
// (kHiddenNameTries of them) ends the program (EndForTakenNames), the unit put back on the way out,
// rather than failing unexplained.
class BoardWork {
 public:
  // Holds (BoardDirectory::Hold) every name its running unit touches.
  explicit BoardWork(BoardDirectory& board) : board_(board), engine_(board) {}
  BoardWork(const BoardWork&) = delete;
  BoardWork& operator=(const BoardWork&) = delete;

  void set_progress(ProgressObserver* progress) { progress_ = progress; }
  // The board's lock the program holds: each unit begins by confirming it (BoardLock::Confirm),
  // and its journal once made (UnitEngine::set_lock). None: units take the lock on trust.
  void set_lock(BoardLock* lock) {
    lock_ = lock;
    engine_.set_lock(lock);
  }

  // Writes `target` as `prefix` followed by the bytes of each source, in one pass: every source is
  // open before the target is written, so a source may be the target itself. A source that is
  // missing adds nothing; with none there, kNoSource and nothing changes.
  WorkOutcome Install(std::string_view target, const std::vector<std::string>& sources,
                      std::string_view prefix = {});
  // Gives the file `from` the name `to` (an existing target replaced), copying no data where it
  // can: in a unit the move is planned (Plan) and made with the next other step, the target
  // renamed over by a further name of the source's original and the source going after the
  // commit record (a copy of the original where the file system has no hard links); a source the
  // unit wrote itself is moved at once, renamed onto the target. A source or target the move
  // cannot take as it is (read-only, not a regular file, outside the board, the same file), and
  // any move outside a unit, is a copy followed by the source's removal, with the failures those
  // have. No source: kNoSource.
  WorkOutcome MoveFile(std::string_view from, std::string_view to);
  // Removes the file; in a unit its original is kept aside until the commit, and the name itself
  // goes after the unit's commit record, counting as free until then. No such file: kNoSource.
  WorkOutcome Remove(std::string_view name);
  // In a unit: exchanges the files of two names in one step, so that each name holds a file at
  // every moment, both originals kept aside first. nullopt, with nothing changed but perhaps both
  // names kept aside, when the files or the file system do not allow it (a name free or on its
  // way out, not a regular file, read-only, one file under both names, no exchange there): the
  // caller moves them through a work file instead.
  std::optional<WorkOutcome> Exchange(std::string_view a, std::string_view b);
  // In a unit: makes the moves planned so far (MoveFile plans a chain of moves and makes it with
  // the next other step). 0, or the errno value of a failure (the unit is then failed). The names
  // the unit's steps removed (Remove, MoveFile's source, KeepAndRemove, TakeBack) stand until its
  // commit record, and go after it.
  int FinishMoves();

  // The bounds of the board's history (UnitEngine::set_history): off until set.
  void set_history(HistoryBounds bounds) { engine_.set_history(bounds); }
  const HistoryBounds& history() const { return engine_.history(); }
  // The entry record of the last unit that left only a marker (UnitEngine::unkept).
  const std::optional<JournalRecord>& unkept() const { return engine_.unkept(); }
  // What the next unit is, as its history entry will say ("swap 1 20", "S 1 20"): taken by the
  // next BeginUnit, and by that one only.
  void Describe(std::string what) { what_ = std::move(what); }
  // The running unit's history note, for the verb to add the slots it touched.
  HistoryNote& note() { return engine_.note(); }
  // In a unit, an undo of entry `entry` of the history: gives each name of `restore` (an entry's
  // names, as the board directory holds them) the original the entry keeps of it, in order, and
  // removes each of `remove` as a removal would (the entry's unit made it). Every name is kept
  // aside first, all in one journal write, and the originals are recorded in one more before they
  // are renamed over their names. 0 or an errno value; a failure fails the unit.
  int TakeBack(const std::vector<std::string>& restore, const std::vector<std::string>& remove,
               std::uint64_t entry);

  // In a unit: the name (a DOS name, resolved as a step resolves it) is one the unit will replace
  // or remove, so it is announced, its original kept aside, with the next name the journal
  // records: one journal write for all of them. Only a name that is free or may be replaced is
  // announced; any other is left for its step to meet.
  void Announce(std::string_view name);

  // Opens a unit: from now on replaced and deleted files are kept aside. A board directory that
  // has been removed ends the program (error 3 at 0140:0100, with a line saying so) before
  // anything is done.
  // Gives the unit's number (UnitEngine::Begin).
  std::uint64_t BeginUnit();
  // The open unit's number, 0 when none is open: a front end's unit tells its own from another's.
  std::uint64_t unit() const { return engine_.unit(); }
  bool in_unit() const { return engine_.state() != UnitState::kNone; }
  bool unit_failed() const { return engine_.state() == UnitState::kFailed; }
  // Marks the unit failed, as a failed step does: its remaining steps are skipped.
  void FailUnit() { engine_.Fail(); }
  // The named file leaves with the unit: from now on it counts as free, its original is kept aside
  // with the unit's next journal write (Announce), and the name goes after the commit record. A
  // read-only file, or one that is not a regular file, is left where it is for the step that meets
  // it to refuse. Outside a unit it does nothing.
  void KeepAndRemove(std::string_view name);
  // Sets a work file left from before out of the unit's way: the unit sees no such file, and the
  // file returns under its name when the unit ends, committed or rolled back (its journal record
  // says so, for the next start too). Read-only files and those that are not regular files stay,
  // as with KeepAndRemove. Outside a unit it does nothing.
  void KeepAndReturn(std::string_view name);
  // Flushes a file written anew (DosTextFile::Flush): in a unit, the first flush keeps the named
  // file first, and the directory is synced once, before the commit record. A DOS error number.
  int Flush(DosTextFile& file);
  // Ends the unit: the synced commit record, then the kept originals removed (those set aside put
  // back) and the journal removed. A
  // step that fails ends the program through FatalError (0140:xxxx), the journal left for the next
  // start to finish.
  void CommitUnit();
  // Ends the unit, putting every name it touched back as it was before the unit began. Gives the
  // failure of a put-back, a removal or the directory sync (the rest then stays as it is and the
  // journal is left for the next start). After a commit record it does nothing.
  FileFailure RollBackUnit() noexcept;

  // A rollback failure met while the program was already ending, reported in place of that end.
  const FileFailure& deferred_failure() const { return deferred_failure_; }
  void DeferFailure(const FileFailure& failure) noexcept {
    if (deferred_failure_.error == 0) deferred_failure_ = failure;
  }

 private:
  // A source, open for reading.
  struct ReadSource {
    std::filesystem::path path;
    OpenFile file;
  };

  // Marks the unit failed after a failed step and tells the progress observer.
  WorkOutcome Report(const FileWork& work, WorkOutcome outcome);
  // The install, `prefix` first; `read_from`, when given, is read in place of the one source.
  WorkOutcome Write(const FileWork& work, std::string_view prefix,
                    const std::filesystem::path& read_from = {});
  bool AppendFile(int in, ReplacementFile& out);
  // Puts the new file in its target's place (ReplacementFile::Sync then Commit); in a unit the
  // moves planned so far are made and the target kept first, and the directory is synced before
  // the commit record rather than now. 0 or an errno value.
  int Replace(ReplacementFile& out);
  // Closes the source the last install read.
  void ReleaseSource();
  // A move planned, not yet made: `target` is to get a further name of the original that
  // `origin` held when the unit began. A chain of moves (a shift, a rotation through the work
  // files) is made at once when the next other step comes, or at the unit's end: every name
  // renamed over once, with its final file, so that none holds a file it had neither before nor
  // after.
  struct PlannedMove {
    std::filesystem::path target;
    std::filesystem::path origin;
  };
  const PlannedMove* PlannedTo(const std::filesystem::path& path) const;
  // Plans the move in a unit; nullopt when it must be made at once (its files do not allow a
  // further name of an original: a symlink, a file the unit wrote, read-only, special).
  std::optional<WorkOutcome> Plan(const FileWork& move);
  // Makes the moves planned: every name they touch kept aside in one journal write, then each
  // target given its file. 0, or the errno value of the failure (the unit is then failed).
  int FlushMoves();
  // The move without data, made at once; nullopt when the files do not allow it.
  std::optional<WorkOutcome> Move(const FileWork& move);
  int LinkInPlace(const std::filesystem::path& from, const std::filesystem::path& to);
  WorkOutcome Delete(std::string_view name);
  // The names the unit removes, as its commit removes them: each left name with its original kept,
  // still holding the file left there. 0, or the errno value of a look that failed.
  int Gone(std::vector<std::filesystem::path>* gone) const;
  // The name goes at the unit's end (BoardDirectory::Leave), with the file now under it. 0, or
  // the errno value of the look at it (the unit is then failed).
  int Leave(const std::filesystem::path& path);
  // KeepAndRemove, or with `returns` KeepAndReturn.
  void KeepName(std::string_view name, bool returns);
  // Before a path is replaced or deleted: in a unit, records it and keeps its original aside the
  // first time (set aside: to return when the unit commits, too).
  // Gives 0 or an errno value.
  int Keep(const std::filesystem::path& path, bool returns = false);
  // The same for two paths (`also` may be empty), both announced in one journal write.
  int Keep(const std::filesystem::path& path, const std::filesystem::path& also,
           bool returns = false);
  // The same for every path of the list, and whatever was announced (Announce), in one write.
  int Keep(std::vector<std::filesystem::path> names, bool returns = false);
  bool Touches(const std::filesystem::path& path) const { return engine_.Touches(path); }
  void EndUnit();

  BoardDirectory& board_;
  BoardLock* lock_ = nullptr;
  ProgressObserver* progress_ = nullptr;
  const FileWork* running_ = nullptr;  // the step whose data is being written
  std::uint64_t done_ = 0;             // its bytes written so far
  std::uint64_t total_ = 0;            // and all it will write
  // A move or a replacement was made: the directory wants a sync before the commit record.
  bool moved_ = false;
  UnitEngine engine_;
  FileFailure deferred_failure_;
  ReadSource last_source_;  // the one source of the last step, when it was a done install
  std::vector<std::filesystem::path> announced_;  // for the next journal write
  std::vector<PlannedMove> planned_;
  std::vector<std::filesystem::path> planned_names_;  // every source and target planned
  std::string what_;                                  // the next unit's description
};

}  // namespace kesmor

#endif  // KESMOR_STORE_BOARD_WORK_H_
