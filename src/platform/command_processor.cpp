/*
 * Runs copy, join and delete commands on the board's files, singly or inside a unit that can be
 * undone as a whole. Within a unit, Protect notes a path in the journal and in touched_, then
 * renames an existing original to a hidden name. CommitUnit settles those originals and removes
 * the journal; RollBackUnit renames them back and deletes files that are new. BeginUnit has to
 * come first, since the other unit calls do nothing without it.
 */
#include "platform/command_processor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/hidden_names.h"

namespace kesmor {
namespace {

// lstat does not follow links, so a symbolic link with no target still counts as existing.
bool Exists(const std::filesystem::path& path) {
  struct stat info;
  return ::lstat(path.c_str(), &info) == 0;
}

// Appends the whole of `source` to `out`; false on any read or write error.
bool AppendFile(const std::filesystem::path& source, ReplacementFile& out) {
  // Non-blocking, so that a named pipe given as a source cannot hold the program.
  int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (in < 0) return false;
  struct stat info;
  // Checked on the open descriptor, so the answer is about the file being read even if the name
  // has changed hands since.
  bool ok = ::fstat(in, &info) == 0 && S_ISREG(info.st_mode);
  char buffer[64 * 1024];
  while (ok) {
    ssize_t got = ::read(in, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      // Zero is the end of the file; a negative count is a read error.
      ok = got == 0;
      break;
    }
    ok = out.Write(std::string_view(buffer, static_cast<std::size_t>(got))) == 0;
  }
  ::close(in);
  return ok;
}

FileFailure Failure(int error, uint16_t part_number, uint16_t step) {
  return FileFailure{DosErrorFromErrno(error), FailurePlace{part_number, step}};
}

}  // namespace

// One failure inside a unit makes the later commands skip, and the observer is not told of those.
// kNoSource is no failure: the unit goes on.
CommandOutcome CommandProcessor::Run(const Command& command) {
  if (in_unit_ && failed_) return CommandOutcome::kSkipped;
  CommandOutcome outcome = Execute(command);
  if (outcome == CommandOutcome::kFailed && in_unit_) failed_ = true;
  if (observer_ != nullptr) observer_->CommandRun(command, outcome);
  return outcome;
}

CommandOutcome CommandProcessor::Execute(const Command& command) {
  switch (command.kind) {
    case Command::Kind::kCopy:
    case Command::Kind::kJoin:
      return Write(command.sources, command.target);
    case Command::Kind::kDelete:
      return Delete(command.target);
  }
  return CommandOutcome::kFailed;
}

// Joins the sources in the order given: with A and C present and B missing, the target gets A
// followed by C. The checks come before the replacement is opened, so a refusal leaves the target
// as it was.
CommandOutcome CommandProcessor::Write(const std::vector<std::string>& sources,
                                       std::string_view target_name) {
  // A source that is missing adds nothing, as the command processor's COPY skips it; with none
  // there is nothing to copy.
  std::vector<std::filesystem::path> present;
  for (const std::string& source : sources) {
    std::filesystem::path path = board_.Resolve(source);
    if (Exists(path)) present.push_back(path);
  }
  if (present.empty()) return CommandOutcome::kNoSource;
  for (const std::filesystem::path& source : present) {
    if (IsSpecialFile(source)) return CommandOutcome::kFailed;
  }

  const std::filesystem::path target = board_.Resolve(target_name);
  if (!board_.Contains(target) || IsSpecialFile(target) || IsReadOnly(target)) {
    return CommandOutcome::kFailed;
  }

  ReplacementFile out;
  if (out.Open(board_.files(), target) != 0) return CommandOutcome::kFailed;
  for (const std::filesystem::path& source : present) {
    if (!AppendFile(source, out)) return CommandOutcome::kFailed;
  }
  // The sources are read whole before the target moves, so a copy of a file onto itself keeps it.
  const int error = out.Commit(this);
  // With the target already replaced, kFailed would wrongly say that nothing had changed.
  if (error != 0 && out.replaced()) {
    FatalError(DosErrorFromErrno(error), FailurePlace{part::kCommands, step::kSync});
  }
  if (error != 0) return CommandOutcome::kFailed;
  if (out.Close() != 0) return CommandOutcome::kFailed;
  return CommandOutcome::kDone;
}

CommandOutcome CommandProcessor::Delete(std::string_view name) {
  const std::filesystem::path path = board_.Resolve(name);
  if (!Exists(path)) return CommandOutcome::kNoSource;
  if (!board_.Contains(path) || IsSpecialFile(path) || IsReadOnly(path)) {
    return CommandOutcome::kFailed;
  }
  // A path touched earlier in the unit has its original recorded already, so what lies there now
  // is the unit's own file and can be unlinked.
  if (in_unit_ && !Touches(path)) {
    // Keeping the original aside is the delete.
    if (Protect(path) != 0) return CommandOutcome::kFailed;
  } else if (board_.files().Unlink(path) != 0) {
    return CommandOutcome::kFailed;
  }
  // The name is already gone when this sync fails, so the error is fatal and not an ordinary
  // kFailed.
  if (int error = board_.files().SyncDirectory(path.parent_path())) {
    FatalError(DosErrorFromErrno(error), FailurePlace{part::kCommands, step::kSync | 1});
  }
  return CommandOutcome::kDone;
}

void CommandProcessor::BeginUnit() {
  in_unit_ = true;
  failed_ = false;
  committed_ = false;
  touched_.clear();
  board_.ReleaseAll();
  // A fresh journal for each unit; its records must not mix with those of the one before.
  journal_.emplace(board_.files(), board_.root());
}

// Protects a file ahead of the commands that will change it. Special and read-only files are
// passed over without failing the unit, because Write and Delete refuse them as targets
// themselves.
void CommandProcessor::KeepAside(std::string_view name) {
  if (!in_unit_) return;
  const std::filesystem::path path = board_.Resolve(name);
  if (IsSpecialFile(path) || (Exists(path) && IsReadOnly(path))) return;
  if (Protect(path) != 0) failed_ = true;
}

// Like KeepAside, but the original returns at commit too: a TEMP.BBS that was there before the
// unit is there again after it.
void CommandProcessor::SetAside(std::string_view name) {
  if (!in_unit_) return;
  const std::filesystem::path path = board_.Resolve(name);
  if (Touches(path) || IsSpecialFile(path) || (Exists(path) && IsReadOnly(path))) return;
  if (Protect(path, true) != 0) failed_ = true;
}

// Write hands this object to the replacement's Commit, and this callback protects the target; a
// nonzero result is an errno value.
int CommandProcessor::BeforeReplace(const std::filesystem::path& target) { return Protect(target); }

bool CommandProcessor::Touches(const std::filesystem::path& path) const {
  for (const Touched& touched : touched_) {
    if (touched.path == path) return true;
  }
  return false;
}

// The counter carries on from one unit to the next, and names already present on disk are passed
// over.
std::filesystem::path CommandProcessor::KeepName(const std::filesystem::path& path) {
  for (;;) {
    std::filesystem::path kept = HiddenPath(path, HiddenKind::kKept, ++kept_count_);
    if (!Exists(kept)) return kept;
  }
}

// Acts once per path in a unit, because just the first call sees the original; a later one would
// keep the unit's own output instead. Returns 0 or an errno value.
int CommandProcessor::Protect(const std::filesystem::path& path, bool set_aside) {
  if (!in_unit_ || Touches(path)) return 0;
  if (!board_.Contains(path)) return EACCES;
  const std::string name = path.filename().string();
  if (!Exists(path)) {
    if (int error = journal_->Append({JournalRecord::Kind::kNew, name, ""})) return error;
    // No kept name means the path was absent before the unit, so a rollback deletes it.
    touched_.push_back({path, std::nullopt});
    board_.Hold(path);
    return 0;
  }
  const std::filesystem::path kept = KeepName(path);
  const JournalRecord::Kind kind =
      set_aside ? JournalRecord::Kind::kSetAside : JournalRecord::Kind::kKept;
  // Recorded before the rename: a stop in between leaves a record without a kept file, not a
  // hidden original that no record names.
  if (int error = journal_->Append({kind, name, kept.filename().string()})) return error;
  // Listed before the rename: a rename that fails halfway is still put back.
  touched_.push_back({path, kept, set_aside});
  board_.Hold(path);
  const int error = board_.files().RenameNoReplace(path, kept);
  // Taken meanwhile: the entry there is not this original.
  if (error == EEXIST) touched_.pop_back();
  return error;
}

// Clears the state in memory; the files on disk must be settled before this is called.
void CommandProcessor::EndUnit() {
  touched_.clear();
  board_.ReleaseAll();
  journal_.reset();
  in_unit_ = false;
  failed_ = false;
  committed_ = false;
}

// The commit record divides the two outcomes: until it is written the unit can be rolled back, and
// from then on it is only finished. If writing it fails, committed_ stays false and the originals
// are still in place for RollBackUnit.
void CommandProcessor::CommitUnit() {
  if (!in_unit_) return;
  FileSystem& files = board_.files();
  if (journal_->made()) {
    if (int error = journal_->Append({JournalRecord::Kind::kCommitted, "", ""})) {
      FatalError(DosErrorFromErrno(error), FailurePlace{part::kJournal, step::kWrite});
    }
    committed_ = true;
    for (const Touched& touched : touched_) {
      // New files have no original to settle and stay as they are.
      if (!touched.kept) continue;
      // The rename replaces whatever the unit left under this name.
      if (touched.put_back) {
        if (int error = files.Rename(*touched.kept, touched.path)) {
          journal_->Abandon();
          FatalError(DosErrorFromErrno(error), FailurePlace{part::kJournal, step::kRename | 1});
        }
        continue;
      }
      const int error = files.Unlink(*touched.kept);
      // An original that is already gone needs no removal.
      if (error != 0 && error != ENOENT) {
        journal_->Abandon();
        FatalError(DosErrorFromErrno(error), FailurePlace{part::kJournal, step::kDelete | 1});
      }
    }
    // The directory is synced before the journal goes, so the journal is not dropped while the
    // changes it describes may still be unwritten.
    if (int error = files.SyncDirectory(board_.root())) {
      journal_->Abandon();
      FatalError(DosErrorFromErrno(error), FailurePlace{part::kJournal, step::kSync});
    }
    if (int error = journal_->Remove()) {
      journal_->Abandon();
      FatalError(DosErrorFromErrno(error), FailurePlace{part::kJournal, step::kDelete | 2});
    }
  }
  EndUnit();
}

// Reports trouble in its result, with error 0 for success, and does not call FatalError.
FileFailure CommandProcessor::RollBackUnit() noexcept {
  if (!in_unit_) return {};
  if (committed_) {
    // The commit record stands: the next start removes what is left.
    journal_->Abandon();
    EndUnit();
    return {};
  }
  FileSystem& files = board_.files();
  FileFailure failure;
  // Undoes the newest change first and stops at the first error, leaving the remaining entries to
  // the journal.
  for (auto it = touched_.rbegin(); it != touched_.rend() && failure.error == 0; ++it) {
    if (it->kept) {
      const int error = files.Rename(*it->kept, it->path);
      // ENOENT is accepted because a path is listed before its rename: if that rename did not
      // happen, the original is still under its own name.
      if (error != 0 && error != ENOENT) failure = Failure(error, part::kJournal, step::kRename);
    } else {
      const int error = files.Unlink(it->path);
      if (error != 0 && error != ENOENT)
        failure = Failure(error, part::kJournal, step::kDelete | 3);
    }
  }
  if (failure.error == 0 && !touched_.empty()) {
    if (int error = files.SyncDirectory(board_.root())) {
      failure = Failure(error, part::kJournal, step::kSync | 1);
    }
  }
  // The journal is removed only after a complete, synced rollback; otherwise it is abandoned
  // below.
  if (failure.error == 0) {
    if (int error = journal_->Remove()) failure = Failure(error, part::kJournal, step::kDelete | 2);
  }
  if (failure.error != 0) journal_->Abandon();
  EndUnit();
  return failure;
}

}  // namespace kesmor
