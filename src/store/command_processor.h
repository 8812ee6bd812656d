#ifndef KESMOR_STORE_COMMAND_PROCESSOR_H_
#define KESMOR_STORE_COMMAND_PROCESSOR_H_

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "base/program_end.h"
#include "store/commands.h"
#include "store/dos_text_file.h"
#include "store/replacement_file.h"
#include "store/unit_engine.h"

namespace kesmor {

// What became of one command.
enum class CommandOutcome {
  kDone,      // the command did its work
  kNoSource,  // no source (or, for a delete, no such file): nothing changed; not a failure
  kFailed,    // a source exists but the work could not be done: read-only target, no space, I/O
  kSkipped,   // not run: an earlier command of the running unit failed
};

// Told about every command the processor runs (not about skipped ones), in order.
class CommandObserver {
 public:
  virtual ~CommandObserver() = default;
  virtual void CommandRun(const Command& command, CommandOutcome outcome) = 0;
};

// Told how far the data of the running command has got, after every piece of it (a few MB), and
// once more when the command's work has ended.
class ProgressObserver {
 public:
  virtual ~ProgressObserver() = default;
  // `done` of `total` bytes of the command's data are written.
  virtual void FileWorkAdvanced(const Command& command, std::uint64_t done,
                                std::uint64_t total) = 0;
  virtual void FileWorkEnded() = 0;
};

// Carries out the copy, join and delete commands of the operations on the board directory, with
// the file system itself (BoardDirectory::files): no shell and no child process. Names resolve
// through the board directory; an operator's name is a path to open, whatever characters it holds.
// A target or a deleted name outside the board directory fails the command.
//
// A copy or join is a ReplacementFile: the target is always either its old content whole or the
// new content whole. A read-only target (no write bits, whoever runs the program) fails the
// command, as does the delete of a read-only file. A failed directory sync ends the program
// (FatalError, 0210:0900). Sources are opened as BoardDirectory::OpenForReading opens them (a
// symlink only as the protected-symlinks rule allows); a copy whose one source is the one source
// of the copy run just before it reads the descriptor that copy read once more, so a file named
// for both of a bulletin's files gives both the same bytes. A name that cannot be resolved (a
// directory listing failing) fails the command.
//
// While a unit is open (BeginUnit), whatever a command, a KeepAside or a file created with this
// processor as its ReplaceObserver replaces or deletes is handed to the unit's engine (UnitEngine),
// which records it in the journal and keeps its original aside; CommitUnit and RollBackUnit are the
// engine's commit and rollback. After a failed command the unit's remaining commands are skipped.
// A command that finds every hidden name it would use taken (kHiddenNameTries of them) ends the
// program (EndForTakenNames), the unit put back on the way out, rather than failing unexplained.
class CommandProcessor : public ReplaceObserver {
 public:
  // The processor holds (BoardDirectory::Hold) every name its running unit touches.
  explicit CommandProcessor(BoardDirectory& board) : board_(board), engine_(board) {}
  CommandProcessor(const CommandProcessor&) = delete;
  CommandProcessor& operator=(const CommandProcessor&) = delete;

  void set_observer(CommandObserver* observer) { observer_ = observer; }
  void set_progress(ProgressObserver* progress) { progress_ = progress; }

  // Runs one command and reports it to the observer.
  CommandOutcome Run(const Command& command);
  // Runs the commands in order, with the reports and outcomes Run would give each, except that in
  // a unit a copy whose source a later delete of the list removes, no command between naming
  // either file, is a move and copies no data: a source the unit has not touched is kept aside by
  // rename as its delete would keep it, and the target becomes a hard link to that kept file (a
  // copy of it where the file system has no hard links); a source the unit made itself is renamed
  // onto the target. The delete is then reported done. A source or target the move cannot take
  // as it is (read-only, not a regular file, outside the board, the same file) runs the commands
  // as Run does.
  void RunSequence(std::span<const Command> commands);
  // Runs a copy command (one source) with `prefix` written in front of the source's bytes, in one
  // pass, and reports the command as Run would. Fails as the copy would.
  CommandOutcome RunCopyWithPrefix(const Command& command, std::string_view prefix);
  // Reports a command whose work an earlier call has done already: kDone, or kSkipped (not
  // reported) after a failure, as Run would.
  CommandOutcome ReportDone(const Command& command);

  // Opens a unit: from now on replaced and deleted files are kept aside. A board directory that
  // has been removed ends the program (error 3 at 0140:0100, with a line saying so) before
  // anything is done.
  void BeginUnit();
  bool unit_failed() const { return failed_; }
  // Marks the unit failed, as a failed command does: its remaining commands are skipped.
  void FailUnit() { failed_ = in_unit_; }
  // Keeps the named file aside before the program itself replaces or deletes it (a work file
  // written directly). A read-only file, or one that is not a regular file, is left where it is
  // for the step that meets it to refuse. Outside a unit it does nothing.
  void KeepAside(std::string_view name);
  // Sets a work file left from before out of the unit's way: the unit sees no such file, and the
  // file returns under its name when the unit ends, committed or rolled back (its journal record
  // says so, for the next start too). Read-only files and those that are not regular files stay,
  // as with KeepAside. Outside a unit it does nothing.
  void SetAside(std::string_view name);
  // In a unit: records the target and keeps its original aside (ReplaceObserver).
  int BeforeReplace(const std::filesystem::path& target) override;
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
  // A copy's source, open for reading.
  struct ReadSource {
    std::filesystem::path path;
    OpenFile file;
  };

  CommandOutcome Execute(const Command& command);
  // Marks the unit failed after a failed command and tells the observer.
  CommandOutcome Report(const Command& command, CommandOutcome outcome);
  // The copy or join, `prefix` first; `read_from`, when given, is read in place of the source.
  CommandOutcome Write(const Command& command, std::string_view prefix,
                       const std::filesystem::path& read_from = {});
  bool AppendFile(int in, ReplacementFile& out);
  // Closes the source the last copy read.
  void ReleaseSource();
  // The move RunSequence makes of a copy; nullopt when the files do not allow it.
  std::optional<CommandOutcome> Move(const Command& copy);
  int LinkInPlace(const std::filesystem::path& from, const std::filesystem::path& to);
  CommandOutcome Delete(std::string_view name);
  // KeepAside, or with `set_aside` SetAside.
  void Shelve(std::string_view name, bool set_aside);
  // Before a path is replaced or deleted: in a unit, records it and keeps its original aside the
  // first time (set aside: to return when the unit commits, too).
  // Gives 0 or an errno value.
  int Protect(const std::filesystem::path& path, bool set_aside = false);
  // The same for two paths (`also` may be empty), both announced in one journal write.
  int Protect(const std::filesystem::path& path, const std::filesystem::path& also,
              bool set_aside = false);
  bool Touches(const std::filesystem::path& path) const { return engine_.Touches(path); }
  void EndUnit();

  BoardDirectory& board_;
  CommandObserver* observer_ = nullptr;
  ProgressObserver* progress_ = nullptr;
  const Command* running_ = nullptr;  // the command whose data is being written
  std::uint64_t done_ = 0;            // its bytes written so far
  std::uint64_t total_ = 0;           // and all it will write
  bool in_unit_ = false;
  bool failed_ = false;
  bool moved_ = false;  // a move was made: the directory wants a sync before the commit record
  UnitEngine engine_;
  FileFailure deferred_failure_;
  ReadSource last_source_;  // the one source of the last command, when it was a done copy
};

}  // namespace kesmor

#endif  // KESMOR_STORE_COMMAND_PROCESSOR_H_
