#include "store/command_processor.h"

#include <cerrno>
#include <string>

#include "base/printable_name.h"
#include "base/program_end.h"
#include "store/hidden_names.h"
#include "store/taken_names.h"

namespace kesmor {
namespace {

// Ends the program before a unit on a board directory that has been removed: a file created in it
// would only be "not found", and none of the unit's work could reach the board.
[[noreturn]] void BoardDirectoryRemoved(const BoardDirectory& board) {
  throw ProgramEnd{kDosPathNotFound,
                   RuntimeErrorReport(kDosPathNotFound, Place(part::kJournal, step::kOpen)) +
                       "The board directory " + PrintableName(board.shown_path().string()) +
                       " has been removed: nothing more is written.\r\n",
                   true};
}

// The most one call copies: a piece of data between two progress reports.
constexpr std::size_t kPiece = 8 << 20;

// A copy's source deleted by a later command of the list, with no command between naming the
// copy's source or target: the index of that delete.
std::optional<std::size_t> PairedDelete(const BoardDirectory& board,
                                        std::span<const Command> commands, std::size_t copy) {
  const Command& command = commands[copy];
  if (command.kind != Command::Kind::kCopy || command.sources.size() != 1) return std::nullopt;
  // A name that cannot be resolved pairs with nothing: the commands then meet the failure.
  int error = 0;
  auto resolve = [&](std::string_view name) {
    std::filesystem::path path = board.Resolve(name, &error);
    if (error != 0) path.clear();
    return path;
  };
  const std::filesystem::path source = resolve(command.sources[0]);
  const std::filesystem::path target = resolve(command.target);
  if (source.empty() || target.empty()) return std::nullopt;
  // Whether the name is either file, or cannot be told.
  auto names = [&](const std::string& name) {
    const std::filesystem::path path = resolve(name);
    return path.empty() || path == source || path == target;
  };
  for (std::size_t i = copy + 1; i < commands.size(); ++i) {
    const Command& later = commands[i];
    if (names(later.target)) {
      if (later.kind == Command::Kind::kDelete && resolve(later.target) == source) return i;
      return std::nullopt;
    }
    for (const std::string& name : later.sources) {
      if (names(name)) return std::nullopt;
    }
  }
  return std::nullopt;
}

bool NoHardLinks(int error) {
  return error == EPERM || error == ENOTSUP || error == EXDEV || error == EMLINK || error == ENOSYS;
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
  ReleaseSource();
  FileSystem& files = board_.files();
  int error = 0;
  const std::filesystem::path source = board_.Resolve(copy.sources[0], &error);
  if (error != 0) return CommandOutcome::kFailed;
  const std::filesystem::path target = board_.Resolve(copy.target, &error);
  if (error != 0) return CommandOutcome::kFailed;
  FileStatus from;
  FileStatus to;
  // A symlink is moved as the link it is: copying it would read what it points at into the board.
  const int at = board_.handle();
  if (files.StatEntry(at, source, &from) != 0 || !(from.regular() || from.link())) {
    return std::nullopt;
  }
  if (source == target || !board_.Contains(source) || IsReadOnly(files, at, source)) {
    return std::nullopt;
  }
  if (!board_.Contains(target) || IsSpecialFile(files, at, target) ||
      IsReadOnly(files, at, target)) {
    return std::nullopt;
  }
  if (files.StatTarget(at, target, &to) == 0 && to.SameFileAs(from)) return std::nullopt;

  // A source the unit has not touched yet is kept aside, as its delete would keep it, and the
  // target gets a further name of that very file; one the unit made or replaced itself is renamed.
  const bool keep_source = !Touches(source);
  // Both names are announced in one journal write.
  if (Protect(source, target) != 0) return CommandOutcome::kFailed;
  if (keep_source) {
    const std::filesystem::path kept = engine_.KeptOf(source).value_or("");
    if (kept.empty()) return CommandOutcome::kFailed;
    const int linked = LinkInPlace(kept, target);
    if (NoHardLinks(linked)) {
      // Without hard links the kept original is copied, as the command itself would have.
      return Write(copy, "", kept);
    }
    if (linked != 0) return CommandOutcome::kFailed;
  } else if (files.Rename(at, source, target) != 0) {
    return CommandOutcome::kFailed;
  }
  // The directory is synced once, before the unit's commit record.
  moved_ = true;
  return CommandOutcome::kDone;
}

int CommandProcessor::LinkInPlace(const std::filesystem::path& from,
                                  const std::filesystem::path& to) {
  FileSystem& files = board_.files();
  const int at = board_.handle();
  FileStatus linked;
  if (int error = files.StatEntry(at, from, &linked)) return error;
  for (unsigned n = 1; n <= kHiddenNameTries; ++n) {
    const std::filesystem::path beside = HiddenPath(to, HiddenKind::kNew, n);
    const int error = files.Link(at, from, beside);
    if (error == EEXIST) continue;
    if (error != 0) return error;
    // Renamed into place only while the name is still the file linked; another entry put there
    // meanwhile is not ours to move or remove.
    FileStatus there;
    if (int unknown = files.StatEntry(at, beside, &there)) {
      // Made a moment ago and nothing says otherwise: not left behind.
      files.Unlink(at, beside);
      return unknown;
    }
    if (!there.SameFileAs(linked) || there.mode != linked.mode) return EACCES;
    if (int renamed = files.Rename(at, beside, to)) {
      files.Unlink(at, beside);
      return renamed;
    }
    return 0;
  }
  EndForTakenNames(board_, taken_name::kNew, HiddenPath(to, HiddenKind::kNew, kHiddenNameTries));
}

bool CommandProcessor::AppendFile(int in, ReplacementFile& out) {
  for (;;) {
    std::size_t copied = 0;
    if (out.CopyFrom(in, kPiece, &copied) != 0) return false;
    if (copied == 0) return true;
    done_ += copied;
    if (progress_ != nullptr && running_ != nullptr) {
      progress_->FileWorkAdvanced(*running_, done_, total_);
    }
  }
}

void CommandProcessor::ReleaseSource() {
  last_source_.file.Close();
  last_source_.path.clear();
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
  // Only the copy right after the one that read it may read the same open source again.
  ReadSource last = std::move(last_source_);
  ReleaseSource();
  FileSystem& files = board_.files();
  int error = 0;
  // A source that is missing adds nothing, as the command processor's COPY skips it; with none
  // there is nothing to copy.
  std::vector<std::filesystem::path> present;
  for (const std::string& source : command.sources) {
    std::filesystem::path path = read_from.empty() ? board_.Resolve(source, &error) : read_from;
    if (error != 0) return CommandOutcome::kFailed;
    if (board_.HasEntryAt(path)) present.push_back(path);
  }
  if (present.empty()) return CommandOutcome::kNoSource;

  const std::filesystem::path target = board_.Resolve(command.target, &error);
  if (error != 0) return CommandOutcome::kFailed;
  if (!board_.Contains(target) || IsSpecialFile(files, board_.handle(), target) ||
      IsReadOnly(files, board_.handle(), target)) {
    return CommandOutcome::kFailed;
  }

  // Every source is open before the target is made. A source named by the copy just before is
  // read again from the descriptor that copy read, so both targets get the same bytes whatever
  // happens to the name between.
  std::vector<ReadSource> sources;
  std::uint64_t size = prefix.size();
  if (present.size() == 1 && last.file.is_open() && last.path == present[0]) {
    const int fd = last.file.fd();
    FileStatus status;
    if (files.Seek(fd, 0) != 0 || files.StatOpen(fd, &status) != 0) return CommandOutcome::kFailed;
    size += status.size;
    sources.push_back(std::move(last));
  } else {
    for (const std::filesystem::path& path : present) {
      ReadSource source{path, {}};
      FileStatus status;
      if (board_.OpenForReading(path, &source.file, &status) != 0) return CommandOutcome::kFailed;
      size += status.size;
      sources.push_back(std::move(source));
    }
  }

  ReplacementFile out;
  if (out.Open(files, board_.handle(), target) != 0) {
    if (!out.taken().empty()) EndForTakenNames(board_, taken_name::kNew, out.taken());
    return CommandOutcome::kFailed;
  }
  running_ = &command;
  done_ = prefix.size();
  total_ = size;
  if (out.Write(prefix) != 0) return CommandOutcome::kFailed;
  if (progress_ != nullptr) progress_->FileWorkAdvanced(command, done_, total_);
  for (const ReadSource& source : sources) {
    if (!AppendFile(source.file.fd(), out)) return CommandOutcome::kFailed;
  }
  // The sources are read whole before the target moves, so a copy of a file onto itself keeps it.
  const int committed = out.Commit(this);
  if (committed != 0 && out.replaced()) {
    FatalError(DosErrorFromErrno(committed), Place(part::kCommands, step::kSync));
  }
  if (committed != 0) return CommandOutcome::kFailed;
  if (out.Close() != 0) return CommandOutcome::kFailed;
  if (sources.size() == 1 && read_from.empty()) last_source_ = std::move(sources[0]);
  return CommandOutcome::kDone;
}

CommandOutcome CommandProcessor::Delete(std::string_view name) {
  ReleaseSource();
  FileSystem& files = board_.files();
  int error = 0;
  const std::filesystem::path path = board_.Resolve(name, &error);
  if (error != 0) return CommandOutcome::kFailed;
  const int at = board_.handle();
  if (!HasEntry(files, at, path)) return CommandOutcome::kNoSource;
  if (!board_.Contains(path) || IsSpecialFile(files, at, path) || IsReadOnly(files, at, path)) {
    return CommandOutcome::kFailed;
  }
  if (in_unit_ && !Touches(path)) {
    // Keeping the original aside is the delete.
    if (Protect(path) != 0) return CommandOutcome::kFailed;
  } else if (files.Unlink(at, path) != 0) {
    return CommandOutcome::kFailed;
  }
  if (int synced = files.SyncDirectory(at, path.parent_path())) {
    FatalError(DosErrorFromErrno(synced), Place(part::kCommands, step::kSync | 1));
  }
  return CommandOutcome::kDone;
}

void CommandProcessor::BeginUnit() {
  // Any other failure to tell is met by the unit's own calls.
  if (board_.CheckPresent() == ENOENT) BoardDirectoryRemoved(board_);
  in_unit_ = true;
  failed_ = false;
  moved_ = false;
  engine_.Begin();
}

void CommandProcessor::KeepAside(std::string_view name) { Shelve(name, false); }

void CommandProcessor::SetAside(std::string_view name) { Shelve(name, true); }

void CommandProcessor::Shelve(std::string_view name, bool set_aside) {
  if (!in_unit_) return;
  FileSystem& files = board_.files();
  int error = 0;
  const std::filesystem::path path = board_.Resolve(name, &error);
  if (error != 0) {
    failed_ = true;
    return;
  }
  if (set_aside && Touches(path)) return;
  const EntryState state = StateOf(files, board_.handle(), path);
  if (state == EntryState::kLeftAlone) return;
  if (state == EntryState::kUnknown || Protect(path, set_aside) != 0) failed_ = true;
}

int CommandProcessor::BeforeReplace(const std::filesystem::path& target) { return Protect(target); }

int CommandProcessor::Protect(const std::filesystem::path& path, bool set_aside) {
  const std::filesystem::path none;
  return Protect(path, none, set_aside);
}

int CommandProcessor::Protect(const std::filesystem::path& path, const std::filesystem::path& also,
                              bool set_aside) {
  if (!in_unit_) return 0;
  return engine_.Keep(path, also, set_aside);
}

void CommandProcessor::EndUnit() {
  ReleaseSource();
  moved_ = false;
  in_unit_ = false;
  failed_ = false;
}

void CommandProcessor::CommitUnit() {
  if (!in_unit_) return;
  if (moved_) {
    if (int error = board_.files().SyncDirectory(board_.handle(), "")) {
      FatalError(DosErrorFromErrno(error), Place(part::kCommands, step::kSync | 2));
    }
  }
  const FileFailure failure = engine_.Commit();
  if (failure.error != 0) {
    // Before the commit record the unit stays open for RollBackUnit to put back.
    if (!engine_.open()) EndUnit();
    FatalError(failure.error, failure.place);
  }
  EndUnit();
}

FileFailure CommandProcessor::RollBackUnit() noexcept {
  if (!in_unit_) return {};
  const FileFailure failure = engine_.RollBack();
  EndUnit();
  return failure;
}

}  // namespace kesmor
