#include "store/command_processor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "store/hidden_names.h"

namespace kesmor {
namespace {

// The most one call copies: a piece of data between two progress reports.
constexpr std::size_t kPiece = 8 << 20;

std::uint64_t FileSize(const std::filesystem::path& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
}

// A copy's source deleted by a later command of the list, with no command between naming the
// copy's source or target: the index of that delete.
std::optional<std::size_t> PairedDelete(const BoardDirectory& board,
                                        std::span<const Command> commands, std::size_t copy) {
  const Command& command = commands[copy];
  if (command.kind != Command::Kind::kCopy || command.sources.size() != 1) return std::nullopt;
  const std::filesystem::path source = board.Resolve(command.sources[0]);
  const std::filesystem::path target = board.Resolve(command.target);
  auto names = [&](const std::string& name) {
    const std::filesystem::path path = board.Resolve(name);
    return path == source || path == target;
  };
  for (std::size_t i = copy + 1; i < commands.size(); ++i) {
    const Command& later = commands[i];
    if (later.kind == Command::Kind::kDelete && board.Resolve(later.target) == source) return i;
    if (names(later.target)) return std::nullopt;
    for (const std::string& name : later.sources) {
      if (names(name)) return std::nullopt;
    }
  }
  return std::nullopt;
}

bool NoHardLinks(int error) {
  return error == EPERM || error == ENOTSUP || error == EXDEV || error == EMLINK || error == ENOSYS;
}

FileFailure Failure(int error, FailurePlace place) {
  return FileFailure{DosErrorFromErrno(error), place};
}

}  // namespace

CommandOutcome CommandProcessor::Run(const Command& command) {
  if (in_unit_ && failed_) return CommandOutcome::kSkipped;
  return Report(command, Execute(command));
}

CommandOutcome CommandProcessor::RunCopyWithPrefix(const Command& command,
                                                   std::string_view prefix) {
  if (in_unit_ && failed_) return CommandOutcome::kSkipped;
  return Report(command, Write(command, prefix));
}

CommandOutcome CommandProcessor::ReportDone(const Command& command) {
  if (in_unit_ && failed_) return CommandOutcome::kSkipped;
  return Report(command, CommandOutcome::kDone);
}

CommandOutcome CommandProcessor::Report(const Command& command, CommandOutcome outcome) {
  if (running_ != nullptr && progress_ != nullptr) progress_->FileWorkEnded();
  running_ = nullptr;
  if (outcome == CommandOutcome::kFailed && in_unit_) failed_ = true;
  if (observer_ != nullptr) observer_->CommandRun(command, outcome);
  return outcome;
}

void CommandProcessor::RunSequence(std::span<const Command> commands) {
  std::vector<bool> moved(commands.size(), false);  // deletes whose file a move took already
  for (std::size_t i = 0; i < commands.size(); ++i) {
    const Command& command = commands[i];
    if (moved[i]) {
      ReportDone(command);
      continue;
    }
    if (in_unit_ && !failed_) {
      if (std::optional<std::size_t> paired = PairedDelete(board_, commands, i)) {
        if (std::optional<CommandOutcome> outcome = Move(command)) {
          Report(command, *outcome);
          if (*outcome == CommandOutcome::kDone) moved[*paired] = true;
          continue;
        }
      }
    }
    Run(command);
  }
}

std::optional<CommandOutcome> CommandProcessor::Move(const Command& copy) {
  const std::filesystem::path source = board_.Resolve(copy.sources[0]);
  const std::filesystem::path target = board_.Resolve(copy.target);
  struct stat from;
  struct stat to;
  // A symlink is moved as the link it is: copying it would read what it points at into the board.
  if (::lstat(source.c_str(), &from) != 0 || !(S_ISREG(from.st_mode) || S_ISLNK(from.st_mode))) {
    return std::nullopt;
  }
  if (source == target || !board_.Contains(source) || IsReadOnly(source)) return std::nullopt;
  if (!board_.Contains(target) || IsSpecialFile(target) || IsReadOnly(target)) return std::nullopt;
  if (::stat(target.c_str(), &to) == 0 && to.st_dev == from.st_dev && to.st_ino == from.st_ino) {
    return std::nullopt;
  }

  // A source the unit has not touched yet is kept aside, as its delete would keep it, and the
  // target gets a further name of that very file; one the unit made or replaced itself is renamed.
  const bool keep_source = !Touches(source);
  // Both names are announced in one journal write.
  if (Protect(source, target) != 0) return CommandOutcome::kFailed;
  FileSystem& files = board_.files();
  if (keep_source) {
    std::filesystem::path kept;
    for (const Touched& touched : touched_) {
      if (touched.path == source && touched.kept) kept = *touched.kept;
    }
    if (kept.empty()) return CommandOutcome::kFailed;
    const int error = LinkInPlace(kept, target);
    if (NoHardLinks(error)) {
      // Without hard links the kept original is copied, as the command itself would have.
      return Write(copy, "", kept);
    }
    if (error != 0) return CommandOutcome::kFailed;
  } else if (files.Rename(source, target) != 0) {
    return CommandOutcome::kFailed;
  }
  // The directory is synced once, before the unit's commit record.
  moved_ = true;
  return CommandOutcome::kDone;
}

int CommandProcessor::LinkInPlace(const std::filesystem::path& from,
                                  const std::filesystem::path& to) {
  FileSystem& files = board_.files();
  for (unsigned n = 1; n <= 1000; ++n) {
    const std::filesystem::path beside = HiddenPath(to, HiddenKind::kNew, n);
    const int error = files.Link(from, beside);
    if (error == EEXIST) continue;
    if (error != 0) return error;
    if (int renamed = files.Rename(beside, to)) {
      files.Unlink(beside);
      return renamed;
    }
    return 0;
  }
  return EEXIST;
}

bool CommandProcessor::AppendFile(const std::filesystem::path& source, ReplacementFile& out) {
  // Non-blocking, so that a named pipe given as a source cannot hold the program.
  int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (in < 0) return false;
  struct stat info;
  bool ok = ::fstat(in, &info) == 0 && S_ISREG(info.st_mode);
  while (ok) {
    std::size_t copied = 0;
    ok = out.CopyFrom(in, kPiece, &copied) == 0;
    if (!ok || copied == 0) break;
    done_ += copied;
    if (progress_ != nullptr && running_ != nullptr) {
      progress_->FileWorkAdvanced(*running_, done_, total_);
    }
  }
  ::close(in);
  return ok;
}

CommandOutcome CommandProcessor::Execute(const Command& command) {
  switch (command.kind) {
    case Command::Kind::kCopy:
    case Command::Kind::kJoin:
      return Write(command, "");
    case Command::Kind::kDelete:
      return Delete(command.target);
  }
  return CommandOutcome::kFailed;
}

CommandOutcome CommandProcessor::Write(const Command& command, std::string_view prefix,
                                       const std::filesystem::path& read_from) {
  const std::string_view target_name = command.target;
  // A source that is missing adds nothing, as the command processor's COPY skips it; with none
  // there is nothing to copy.
  std::vector<std::filesystem::path> present;
  for (const std::string& source : command.sources) {
    std::filesystem::path path = read_from.empty() ? board_.Resolve(source) : read_from;
    if (HasEntry(path)) present.push_back(path);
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
  running_ = &command;
  done_ = prefix.size();
  total_ = prefix.size();
  for (const std::filesystem::path& source : present) total_ += FileSize(source);
  if (out.Write(prefix) != 0) return CommandOutcome::kFailed;
  if (progress_ != nullptr) progress_->FileWorkAdvanced(command, done_, total_);
  for (const std::filesystem::path& source : present) {
    if (!AppendFile(source, out)) return CommandOutcome::kFailed;
  }
  // The sources are read whole before the target moves, so a copy of a file onto itself keeps it.
  const int error = out.Commit(this);
  if (error != 0 && out.replaced()) {
    FatalError(DosErrorFromErrno(error), Place(part::kCommands, step::kSync));
  }
  if (error != 0) return CommandOutcome::kFailed;
  if (out.Close() != 0) return CommandOutcome::kFailed;
  return CommandOutcome::kDone;
}

CommandOutcome CommandProcessor::Delete(std::string_view name) {
  const std::filesystem::path path = board_.Resolve(name);
  if (!HasEntry(path)) return CommandOutcome::kNoSource;
  if (!board_.Contains(path) || IsSpecialFile(path) || IsReadOnly(path)) {
    return CommandOutcome::kFailed;
  }
  if (in_unit_ && !Touches(path)) {
    // Keeping the original aside is the delete.
    if (Protect(path) != 0) return CommandOutcome::kFailed;
  } else if (board_.files().Unlink(path) != 0) {
    return CommandOutcome::kFailed;
  }
  if (int error = board_.files().SyncDirectory(path.parent_path())) {
    FatalError(DosErrorFromErrno(error), Place(part::kCommands, step::kSync | 1));
  }
  return CommandOutcome::kDone;
}

void CommandProcessor::BeginUnit() {
  in_unit_ = true;
  failed_ = false;
  committed_ = false;
  touched_.clear();
  board_.ReleaseAll();
  journal_.emplace(board_.files(), board_.root());
}

void CommandProcessor::KeepAside(std::string_view name) {
  if (!in_unit_) return;
  const std::filesystem::path path = board_.Resolve(name);
  if (IsSpecialFile(path) || (HasEntry(path) && IsReadOnly(path))) return;
  if (Protect(path) != 0) failed_ = true;
}

void CommandProcessor::SetAside(std::string_view name) {
  if (!in_unit_) return;
  const std::filesystem::path path = board_.Resolve(name);
  if (Touches(path) || IsSpecialFile(path) || (HasEntry(path) && IsReadOnly(path))) return;
  if (Protect(path, true) != 0) failed_ = true;
}

int CommandProcessor::BeforeReplace(const std::filesystem::path& target) { return Protect(target); }

bool CommandProcessor::Touches(const std::filesystem::path& path) const {
  for (const Touched& touched : touched_) {
    if (touched.path == path) return true;
  }
  return false;
}

std::filesystem::path CommandProcessor::KeepName(const std::filesystem::path& path) {
  for (;;) {
    std::filesystem::path kept = HiddenPath(path, HiddenKind::kKept, ++kept_count_);
    if (!HasEntry(kept)) return kept;
  }
}

int CommandProcessor::Protect(const std::filesystem::path& path, bool set_aside) {
  const std::filesystem::path none;
  return Protect(path, none, set_aside);
}

int CommandProcessor::Protect(const std::filesystem::path& path, const std::filesystem::path& also,
                              bool set_aside) {
  std::vector<Touched> plans;
  std::vector<JournalRecord> records;
  for (const std::filesystem::path* each : {&path, &also}) {
    if (each->empty() || !in_unit_ || Touches(*each)) continue;
    if (!board_.Contains(*each)) return EACCES;
    const std::string name = each->filename().string();
    if (!HasEntry(*each)) {
      records.push_back({JournalRecord::Kind::kNew, name, ""});
      plans.push_back({*each, std::nullopt});
      continue;
    }
    const std::filesystem::path kept = KeepName(*each);
    const JournalRecord::Kind kind =
        set_aside ? JournalRecord::Kind::kSetAside : JournalRecord::Kind::kKept;
    records.push_back({kind, name, kept.filename().string()});
    plans.push_back({*each, kept, set_aside});
  }
  if (records.empty()) return 0;
  if (int error = journal_->Append(records)) return error;
  for (const Touched& plan : plans) {
    // Listed before the rename: a rename that fails halfway is still put back.
    touched_.push_back(plan);
    board_.Hold(plan.path);
    if (!plan.kept) continue;
    const int error = board_.files().RenameNoReplace(plan.path, *plan.kept);
    // Taken meanwhile: the entry there is not this original.
    if (error == EEXIST) touched_.pop_back();
    if (error != 0) return error;
  }
  return 0;
}

void CommandProcessor::EndUnit() {
  moved_ = false;
  touched_.clear();
  board_.ReleaseAll();
  journal_.reset();
  in_unit_ = false;
  failed_ = false;
  committed_ = false;
}

void CommandProcessor::CommitUnit() {
  if (!in_unit_) return;
  FileSystem& files = board_.files();
  if (journal_->made()) {
    if (moved_) {
      if (int error = files.SyncDirectory(board_.root())) {
        FatalError(DosErrorFromErrno(error), Place(part::kCommands, step::kSync | 2));
      }
    }
    if (int error = journal_->Append({JournalRecord::Kind::kCommitted, "", ""})) {
      FatalError(DosErrorFromErrno(error), Place(part::kJournal, step::kWrite));
    }
    committed_ = true;
    for (const Touched& touched : touched_) {
      if (!touched.kept) continue;
      if (touched.put_back) {
        if (int error = files.Rename(*touched.kept, touched.path)) {
          journal_->Abandon();
          FatalError(DosErrorFromErrno(error), Place(part::kJournal, step::kRename | 1));
        }
        continue;
      }
      const int error = files.Unlink(*touched.kept);
      if (error != 0 && error != ENOENT) {
        journal_->Abandon();
        FatalError(DosErrorFromErrno(error), Place(part::kJournal, step::kDelete | 1));
      }
    }
    if (int error = files.SyncDirectory(board_.root())) {
      journal_->Abandon();
      FatalError(DosErrorFromErrno(error), Place(part::kJournal, step::kSync));
    }
    if (int error = journal_->Remove()) {
      journal_->Abandon();
      FatalError(DosErrorFromErrno(error), Place(part::kJournal, step::kDelete | 2));
    }
  }
  EndUnit();
}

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
  for (auto it = touched_.rbegin(); it != touched_.rend() && failure.error == 0; ++it) {
    if (it->kept) {
      int error = files.Rename(*it->kept, it->path);
      // A rename between two names of one file (a move that came back to its place) leaves both.
      if (error == 0 && HasEntry(*it->kept)) error = files.Unlink(*it->kept);
      if (error != 0 && error != ENOENT)
        failure = Failure(error, Place(part::kJournal, step::kRename));
    } else {
      const int error = files.Unlink(it->path);
      if (error != 0 && error != ENOENT)
        failure = Failure(error, Place(part::kJournal, step::kDelete | 3));
    }
  }
  if (failure.error == 0 && !touched_.empty()) {
    if (int error = files.SyncDirectory(board_.root())) {
      failure = Failure(error, Place(part::kJournal, step::kSync | 1));
    }
  }
  if (failure.error == 0) {
    if (int error = journal_->Remove())
      failure = Failure(error, Place(part::kJournal, step::kDelete | 2));
  }
  if (failure.error != 0) journal_->Abandon();
  EndUnit();
  return failure;
}

}  // namespace kesmor
