// A unit of file changes: its state, its journal, its originals kept aside, its playback.
#ifndef KESMOR_STORE_UNIT_ENGINE_H_
#define KESMOR_STORE_UNIT_ENGINE_H_

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/board_names.h"
#include "base/program_end.h"
#include "store/board_history.h"
#include "store/dos_text_file.h"
#include "store/file_system.h"
#include "store/unit_journal.h"

namespace kesmor {

class BoardLock;

// Where the board's one unit stands: the single state its engine keeps and its board work and
// front end ask of it.
enum class UnitState {
  kNone,       // no unit is open
  kOpen,       // its steps are being made
  kFailed,     // a step failed: the remaining ones are skipped and the unit is to be put back
  kCommitted,  // its commit record is synced: it is finished forward, whatever stops it
};

// A file step that could not be done: the DOS error number (0: none) and where it happened.
struct FileFailure {
  int error = 0;
  FailurePlace place;
};

// The steps of a unit's playback and its journal's removal, the same in a running unit
// (part::kJournal) and at start-up (part::kRecovery).
namespace unit_step {
inline constexpr UnitStep kForeignName{step::kRead | 4};   // a name not the board's own
inline constexpr UnitStep kForeignFile{step::kRead | 5};   // a hidden file not the one written
inline constexpr UnitStep kReadOnly{step::kRead | 6};      // a file the user may not write
inline constexpr UnitStep kRemoveKept{step::kDelete | 1};  // a kept original removed
inline constexpr UnitStep kRemoveJournal{step::kDelete | 2};
inline constexpr UnitStep kRemoveNew{step::kDelete | 3};    // a file the unit made, removed
inline constexpr UnitStep kRemoveGone{step::kDelete | 5};   // a name the unit removes, removed
inline constexpr UnitStep kPutBack{step::kRename};          // a kept original put back
inline constexpr UnitStep kReturnAside{step::kRename | 2};  // a work file set aside, returned
inline constexpr UnitStep kSync{step::kSync};
}  // namespace unit_step

// The names a unit may touch are the board's own (IsBoardFileName), no other.

// True when the errno value of a Link says the file system has no hard links there.
bool NoHardLinks(int error);

// True when `kept` is the program's hidden kept name of `name` (HiddenKind::kKept, any number).
bool IsKeptNameOf(std::string_view kept, std::string_view name);

// Why a playback did not start or could not finish: the errno value (0: it did), its step
// (unit_step), the file it stopped at (relative to the board directory; empty for the directory
// itself) and, when the file was refused as another user's, its owner.
struct PlaybackFailure {
  int error = 0;
  UnitStep step;
  std::filesystem::path file;
  std::optional<uid_t> owner;
};

// Whether a unit's records may be played in the board directory open at `at`, asking the file
// system nothing but lstat and access: every name is the board's own and every kept name that
// name's hidden form (kForeignName); every kept original still there is the file kept, with its
// owner, type and no write bits for group or others beyond its own (kForeignFile); no file to be
// replaced or deleted is one the running user may not write (kReadOnly).
PlaybackFailure CheckPlayback(FileSystem& files, int at, const std::vector<JournalRecord>& records);

// Whether start-up may remove, or put back under its name, a hidden entry that no journal names:
// it must be one the board's `operators` trust (BoardOperators::Trusts), or have the owner and no
// more such write bits than the board file it stands for (`board_file`, empty for a journal's
// name) or an original one of the `journaled` records keeps (a unit's new files carry the owner
// of the file they replace or link to); and not be a file the running user may not write. A
// directory is never acted on (and passes).
PlaybackFailure CheckLeftover(FileSystem& files, int at, const BoardOperators& operators,
                              const std::filesystem::path& entry,
                              const std::filesystem::path& board_file,
                              const std::vector<JournalRecord>& journaled);

// The one playback of a unit's records, for a rollback or a commit while running and for a stopped
// unit at start-up. First CheckPlayback; nothing is changed when it fails. With a commit record the
// unit is finished: kept originals removed, or with an entry record moved into the history
// directory open at `history` (removed when it is -1), work files set aside
// returned, the entries it drops removed from the history. Without one it is rolled back, in
// reverse order: every file it made removed, every original it restored from the history returned
// there, every kept original put back. Then the directory is synced, unless the unit is finished
// into the history (what follows a commit record is done again from it). A step that fails stops it
// there and is given; the journal is never touched.
PlaybackFailure PlayBack(const BoardDirectory& board, const std::vector<JournalRecord>& records,
                         int history = -1);

// The unit's entry record, when it has one; nullptr otherwise.
const JournalRecord* EntryRecord(const std::vector<JournalRecord>& records);

// What becomes of a finished unit's journal: with an entry record and the history open at
// `history`, it is moved there as the entry's manifest; otherwise it is
// removed. Gives 0 or the errno value of the move or the removal (the journal then stays).
int EndJournal(const BoardDirectory& board, const std::filesystem::path& journal,
               const std::vector<JournalRecord>& records, int history);

// A unit of file changes on the board directory: every name it is to replace, delete or create is
// first recorded in the unit's journal, synced, and its original then kept aside as a further name
// (a hard link) under its hidden kept name, standing under its own until a new file is renamed over
// it; the records it holds are the journal's records. Committing and rolling back are PlayBack
// over those records. Every file call goes through board.files().
class UnitEngine {
 public:
  // The engine holds (BoardDirectory::Hold) every name its unit touches.
  explicit UnitEngine(BoardDirectory& board) : board_(board) {}
  UnitEngine(const UnitEngine&) = delete;
  UnitEngine& operator=(const UnitEngine&) = delete;

  // Opens a unit, with no records and no journal yet (ending any still open first). Gives the
  // unit's number, which no other unit of this engine has.
  std::uint64_t Begin();
  UnitState state() const { return state_; }
  // The open unit's number; 0 when none is open.
  std::uint64_t unit() const { return state_ == UnitState::kNone ? 0 : unit_; }
  // A step failed: the unit's remaining steps are skipped. Nothing when no unit is open or it is
  // committed.
  void Fail() {
    if (state_ == UnitState::kOpen) state_ = UnitState::kFailed;
  }
  // True when the unit has a record of the path.
  bool Touches(const std::filesystem::path& path) const;
  // True when the unit set the path aside (Keep with `returns`): it returns at the end.
  bool SetsAside(const std::filesystem::path& path) const;
  // Where the unit keeps the original of the path; nullopt when it keeps none.
  std::optional<std::filesystem::path> KeptOf(const std::filesystem::path& path) const;
  // Records the paths the unit has not touched yet (`also` may be empty) in one journal write, as
  // new when nothing is under the name, as kept (set aside: to return at the commit too)
  // otherwise; then gives each existing one its kept name as a further name (renamed there where
  // the file system has no hard links). A path outside the board directory, not one of the
  // board's names, or naming neither a regular file nor a symlink gives EACCES and records
  // nothing; otherwise 0 or the
  // errno value of the failed step (what was recorded stays recorded and is played back). When no
  // kept name or journal name is free it ends the program (EndForTakenNames, 0160:0202 or 0203)
  // before anything more is recorded.
  int Keep(const std::filesystem::path& path, const std::filesystem::path& also, bool returns);
  // The same for every path of the list, in one journal write.
  int Keep(const std::vector<std::filesystem::path>& paths, bool returns);
  // Gives each path, whose original the unit has kept aside, the original that entry `entry` of
  // the history keeps of it (an undo), renamed over it: all recorded first, in one journal write.
  // Gives 0 or an errno value.
  int Restore(const std::vector<std::filesystem::path>& paths, std::uint64_t entry);

  // The bounds of the board's history: with them on, each committed unit that changed a board
  // name leaves an entry (its originals moved there, not removed) and the oldest entries past the
  // bounds go with it. Off until set.
  void set_history(HistoryBounds bounds) { bounds_ = bounds; }
  const HistoryBounds& history() const { return bounds_; }
  // What the running unit's entry is to say; cleared when the unit ends.
  HistoryNote& note() { return note_; }
  // Writes the synced commit record, then plays the records forward, removes the journal and ends
  // the unit. A failed commit record gives 0140:0400 and leaves the unit open for RollBack; a later
  // failed step gives its place and ends the unit, the journal left for the next start to finish.
  // `gone` are the names the unit removes, each with its original kept: they are written with the
  // commit record and go after it, so that they stand until the unit can no longer be put back.
  FileFailure Commit(const std::vector<std::filesystem::path>& gone = {}) noexcept;
  // Plays the records back and removes the journal, or after a commit record leaves the journal
  // for the next start. Gives the failure of a step (the journal is then left). Ends the unit.
  FileFailure RollBack() noexcept;
  // The entry record of the last unit committed with a marker for its entry (IsUnkeptEntry: its
  // originals were over the byte bound, so it cannot be undone); nullopt when none has been.
  const std::optional<JournalRecord>& unkept() const { return unkept_; }
  // The board's lock the program holds, or none: once a unit's journal is made, a lock file no
  // longer the one locked (BoardLock::Lost) ends the program (EndForLostLock), the unit put back.
  void set_lock(const BoardLock* lock) { lock_ = lock; }

 private:
  // The next kept name of the path that nothing is under; ends the program (EndForTakenNames)
  // when kHiddenNameTries of them in a row are taken.
  std::filesystem::path KeptName(const std::filesystem::path& path);
  // The history directory, opened (and made) once in the unit; -1 when it cannot be (why in
  // history_error_, which is empty until it was tried).
  int History();
  // The records that end a unit with history on, before its commit record: the entry (a marker
  // when the unit's originals are over the byte bound), what the unit left under each name it
  // changed, and the oldest entries the bounds drop, kMostDropsPerUnit at most. None when the
  // history is off, the unit changed no board name, or the directory is not the program's own,
  // cannot be made or read by the user, or has no entry number left. Gives 0, or the errno value
  // of a call that failed on the way (the unit is then put back).
  int EntryRecords(std::vector<JournalRecord>* closing);
  // True when every name the unit changed holds what its original held: nothing made where
  // nothing was, nothing removed, every file written again the same bytes.
  bool ChangedNoByte();
  void End() noexcept;
  // Appends the records to the journal; after the journal's first, the lock is still held.
  int Record(const std::vector<JournalRecord>& records);

  BoardDirectory& board_;
  const BoardLock* lock_ = nullptr;
  std::vector<JournalRecord> records_;
  std::optional<UnitJournal> journal_;
  unsigned kept_count_ = 0;
  UnitState state_ = UnitState::kNone;
  std::uint64_t unit_ = 0;
  HistoryBounds bounds_;
  HistoryNote note_;
  std::vector<std::string> gone_;  // the names the committing unit removes
  OpenFile history_;
  std::optional<int> history_error_;
  std::optional<JournalRecord> unkept_;
};

}  // namespace kesmor

#endif  // KESMOR_STORE_UNIT_ENGINE_H_
