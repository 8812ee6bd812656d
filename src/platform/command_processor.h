#ifndef KESMOR_PLATFORM_COMMAND_PROCESSOR_H_
#define KESMOR_PLATFORM_COMMAND_PROCESSOR_H_

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/commands.h"
#include "platform/dos_text_file.h"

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

// Carries out the copy, join and delete commands of the operations on the board directory, with
// the file system itself: no shell and no child process. Names resolve through the board
// directory; an operator's name is a path to open, whatever characters it holds.
//
// A copy or join writes its target beside it, syncs it, then renames it into place, so the target
// is always either its old content whole or the new content whole. A read-only target (no write
// bits, whoever runs the program) fails the command, as does the delete of a read-only file.
//
// While a unit is open (BeginUnit), whatever a command replaces or deletes is kept aside under a
// name no board uses, until CommitUnit removes it or RollBackUnit puts every touched file back as
// it was. After a failed command the unit's remaining commands are skipped.
class CommandProcessor {
 public:
  // The processor holds (BoardDirectory::Hold) every name its running unit touches.
  explicit CommandProcessor(BoardDirectory& board) : board_(board) {}
  CommandProcessor(const CommandProcessor&) = delete;
  CommandProcessor& operator=(const CommandProcessor&) = delete;

  void set_observer(CommandObserver* observer) { observer_ = observer; }

  // Runs one command and reports it to the observer.
  CommandOutcome Run(const Command& command);

  // Opens a unit: from now on replaced and deleted files are kept aside.
  void BeginUnit();
  bool unit_failed() const { return failed_; }
  // Marks the unit failed, as a failed command does: its remaining commands are skipped.
  void FailUnit() { failed_ = in_unit_; }
  // Keeps the named file aside before the program itself replaces or deletes it (a work file
  // written directly). A read-only file, or one that is not a regular file, is left where it is
  // for the step that meets it to refuse. Outside a unit it does nothing.
  void KeepAside(std::string_view name);
  // Sets a work file left from before out of the unit's way: the unit sees no such file, and the
  // file returns under its name when the unit ends, committed or rolled back. Read-only files and
  // those that are not regular files stay, as with KeepAside. Outside a unit it does nothing.
  void SetAside(std::string_view name);
  // Ends the unit, removing what was kept aside.
  void CommitUnit() noexcept;
  // Ends the unit, putting every file it touched back as it was before the unit began.
  void RollBackUnit() noexcept;

 private:
  // A path the unit has replaced or deleted, and where its original content waits.
  struct Touched {
    std::filesystem::path path;
    std::optional<std::filesystem::path> kept;
    bool put_back = false;  // kept returns to path when the unit commits, too
  };

  CommandOutcome Execute(const Command& command);
  CommandOutcome Write(const std::vector<std::string>& sources, std::string_view target);
  CommandOutcome Delete(std::string_view name);
  // Before a path is replaced or deleted: in a unit, keeps its original aside the first time.
  // Returns false when the original could not be moved aside.
  bool Protect(const std::filesystem::path& path);
  bool Touches(const std::filesystem::path& path) const;
  std::filesystem::path KeepName(const std::filesystem::path& path);

  BoardDirectory& board_;
  CommandObserver* observer_ = nullptr;
  bool in_unit_ = false;
  bool failed_ = false;
  std::vector<Touched> touched_;
  unsigned kept_count_ = 0;
};

}  // namespace kesmor

#endif  // KESMOR_PLATFORM_COMMAND_PROCESSOR_H_
