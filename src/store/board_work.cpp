// The board work's steps (install, move, exchange, remove) and the unit they run in.
#include "store/board_work.h"

#include <algorithm>
#include <cerrno>
#include <string>

#include "base/printable_name.h"
#include "base/program_end.h"
#include "store/board_lock.h"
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

}  // namespace

WorkOutcome BoardWork::Install(std::string_view target, const std::vector<std::string>& sources,
                               std::string_view prefix) {
  if (unit_failed()) return WorkOutcome::kSkipped;
  const FileWork work{sources, std::string(target)};
  if (FlushMoves() != 0) return Report(work, WorkOutcome::kFailed);
  return Report(work, Write(work, prefix));
}

WorkOutcome BoardWork::MoveFile(std::string_view from, std::string_view to) {
  if (unit_failed()) return WorkOutcome::kSkipped;
  const FileWork work{{std::string(from)}, std::string(to)};
  if (in_unit()) {
    if (std::optional<WorkOutcome> outcome = Plan(work)) return Report(work, *outcome);
    if (FlushMoves() != 0) return Report(work, WorkOutcome::kFailed);
    if (std::optional<WorkOutcome> outcome = Move(work)) return Report(work, *outcome);
  }
  // A copy, then the source's removal.
  const WorkOutcome copied = Write(work, "");
  if (copied == WorkOutcome::kFailed) return Report(work, copied);
  const WorkOutcome removed = Delete(from);
  if (removed == WorkOutcome::kFailed) return Report(work, removed);
  return Report(work, copied == WorkOutcome::kDone ? copied : removed);
}

WorkOutcome BoardWork::Remove(std::string_view name) {
  if (unit_failed()) return WorkOutcome::kSkipped;
  const FileWork work{{}, std::string(name)};
  if (FlushMoves() != 0) return Report(work, WorkOutcome::kFailed);
  return Report(work, Delete(name));
}

WorkOutcome BoardWork::Report(const FileWork& work, WorkOutcome outcome) {
  running_ = nullptr;
  if (outcome == WorkOutcome::kFailed) engine_.Fail();
  if (progress_ != nullptr) progress_->FileWorkEnded(work, outcome);
  return outcome;
}

const BoardWork::PlannedMove* BoardWork::PlannedTo(const std::filesystem::path& path) const {
  for (const PlannedMove& move : planned_) {
    if (move.target == path) return &move;
  }
  return nullptr;
}

std::optional<WorkOutcome> BoardWork::Plan(const FileWork& move) {
  FileSystem& files = board_.files();
  const int at = board_.handle();
  int error = 0;
  const std::filesystem::path source = board_.Resolve(move.sources[0], &error);
  if (error != 0) return std::nullopt;
  const std::filesystem::path target = board_.Resolve(move.target, &error);
  if (error != 0 || source == target || !board_.Contains(source) || !board_.Contains(target)) {
    return std::nullopt;
  }
  if (board_.Leaving(source)) return WorkOutcome::kNoSource;
  if (IsSpecialFile(files, at, target) || IsReadOnly(files, at, target)) return std::nullopt;
  std::filesystem::path origin;
  FileStatus from;
  const bool on_disk = files.StatEntry(at, source, &from) == 0;
  if (const PlannedMove* planned = PlannedTo(source)) {
    origin = planned->origin;
  } else {
    // A regular file holding its original, which the target gets a further name of; anything
    // else is moved at once.
    if (!on_disk || !from.regular() || IsReadOnly(files, at, source)) return std::nullopt;
    if (Touches(source)) {
      const std::optional<std::filesystem::path> kept = engine_.KeptOf(source);
      FileStatus original;
      if (!kept || engine_.SetsAside(source) || files.StatEntry(at, *kept, &original) != 0 ||
          !original.SameFileAs(from)) {
        return std::nullopt;
      }
    }
    FileStatus to;
    if (files.StatTarget(at, target, &to) == 0 && to.SameFileAs(from)) return std::nullopt;
    origin = source;
  }
  board_.Hold(source);
  board_.Hold(target);
  for (const std::filesystem::path& name : {source, target}) {
    if (std::find(planned_names_.begin(), planned_names_.end(), name) == planned_names_.end()) {
      planned_names_.push_back(name);
    }
  }
  std::erase_if(planned_,
                [&](const PlannedMove& m) { return m.target == source || m.target == target; });
  planned_.push_back({target, origin});
  board_.Settle(source);
  if (on_disk) board_.Leave(source, from);
  board_.Expect(target);
  moved_ = true;
  return WorkOutcome::kDone;
}

int BoardWork::FlushMoves() {
  if (planned_names_.empty()) return 0;
  const std::vector<PlannedMove> planned = std::move(planned_);
  const std::vector<std::filesystem::path> names = std::move(planned_names_);
  planned_.clear();
  planned_names_.clear();
  FileSystem& files = board_.files();
  const int at = board_.handle();
  // Every name of the chain is announced in one journal write, its original kept aside.
  if (int error = Keep(names)) {
    engine_.Fail();
    return error;
  }
  for (const PlannedMove& move : planned) {
    board_.Settle(move.target);
    const std::optional<std::filesystem::path> kept = engine_.KeptOf(move.origin);
    if (!kept) {
      engine_.Fail();
      return EIO;
    }
    FileStatus original;
    FileStatus there;
    if (files.StatEntry(at, *kept, &original) != 0) {
      engine_.Fail();
      return EIO;
    }
    // Back where it started: nothing to do.
    if (files.StatEntry(at, move.target, &there) == 0 && there.SameFileAs(original)) continue;
    const int linked = LinkInPlace(*kept, move.target);
    if (NoHardLinks(linked)) {
      // Without hard links the original is copied; every name was renamed aside already.
      const FileWork copy{{move.origin.string()}, move.target.string()};
      if (Write(copy, "", *kept) != WorkOutcome::kDone) {
        engine_.Fail();
        return EIO;
      }
    } else if (linked != 0) {
      engine_.Fail();
      return linked;
    }
  }
  return 0;
}

std::optional<WorkOutcome> BoardWork::Move(const FileWork& move) {
  ReleaseSource();
  FileSystem& files = board_.files();
  int error = 0;
  const std::filesystem::path source = board_.Resolve(move.sources[0], &error);
  if (error != 0) return WorkOutcome::kFailed;
  const std::filesystem::path target = board_.Resolve(move.target, &error);
  if (error != 0) return WorkOutcome::kFailed;
  if (board_.Leaving(source)) return WorkOutcome::kNoSource;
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

  // The target gets a further name of the source's file, renamed over it; the source keeps its
  // name until the unit ends (a later step may fill it). A source the unit has not touched yet is
  // kept aside first, as its delete would keep it; one the unit made itself is simply renamed.
  const bool keep_source = !Touches(source);
  // Both names are announced in one journal write.
  if (Keep(source, target) != 0) return WorkOutcome::kFailed;
  const std::optional<std::filesystem::path> kept = engine_.KeptOf(source);
  if (keep_source) {
    if (!kept) return WorkOutcome::kFailed;
    const int linked = LinkInPlace(*kept, target);
    // Without hard links the kept original is copied; the source was renamed aside already.
    if (NoHardLinks(linked)) return Write(move, "", *kept);
    if (linked != 0 || Leave(source) != 0) return WorkOutcome::kFailed;
  } else if (kept) {
    // A name with an original of its own stands until the unit ends; where there are no hard
    // links it is renamed.
    const int linked = LinkInPlace(source, target);
    if (linked == 0 ? Leave(source) != 0
                    : !NoHardLinks(linked) || board_.Rename(source, target) != 0) {
      return WorkOutcome::kFailed;
    }
  } else if (board_.Rename(source, target) != 0) {
    return WorkOutcome::kFailed;
  }
  board_.Arrive(target);
  // The directory is synced once, before the unit's commit record.
  moved_ = true;
  return WorkOutcome::kDone;
}

std::optional<WorkOutcome> BoardWork::Exchange(std::string_view a, std::string_view b) {
  if (!in_unit()) return std::nullopt;
  if (unit_failed()) return WorkOutcome::kSkipped;
  const FileWork work{{std::string(a)}, std::string(b)};
  if (FlushMoves() != 0) return Report(work, WorkOutcome::kFailed);
  ReleaseSource();
  FileSystem& files = board_.files();
  const int at = board_.handle();
  int error = 0;
  const std::filesystem::path first = board_.Resolve(a, &error);
  if (error != 0) return std::nullopt;
  const std::filesystem::path second = board_.Resolve(b, &error);
  if (error != 0 || first == second) return std::nullopt;
  // Two regular files of the board the program may replace, neither on its way out.
  FileStatus one;
  FileStatus other;
  for (const auto& [path, status] : {std::pair{&first, &one}, std::pair{&second, &other}}) {
    if (!board_.Contains(*path) || board_.Leaving(*path) || IsReadOnly(files, at, *path) ||
        files.StatEntry(at, *path, status) != 0 || !status->regular()) {
      return std::nullopt;
    }
  }
  if (one.SameFileAs(other)) return std::nullopt;
  if (Keep(first, second) != 0) return Report(work, WorkOutcome::kFailed);
  const int exchanged = files.Exchange(at, first, second);
  // Where the file system cannot exchange, the moves through the work files do it; both names
  // are kept aside already, and each keeps its file until a move renames another over it.
  if (exchanged == EINVAL || exchanged == ENOSYS || exchanged == ENOTSUP) return std::nullopt;
  if (exchanged != 0) return Report(work, WorkOutcome::kFailed);
  moved_ = true;
  return Report(work, WorkOutcome::kDone);
}

int BoardWork::Leave(const std::filesystem::path& path) {
  FileStatus left;
  const int error = board_.files().StatEntry(board_.handle(), path, &left);
  if (error == 0) board_.Leave(path, left);
  // Gone already (its original renamed aside where there are no hard links): nothing to remove.
  if (error == 0 || error == ENOENT) return 0;
  engine_.Fail();
  return error;
}

int BoardWork::FinishMoves() {
  if (engine_.state() != UnitState::kOpen) return 0;
  return FlushMoves();
}

int BoardWork::Gone(std::vector<std::filesystem::path>* gone) const {
  FileSystem& files = board_.files();
  gone->clear();
  for (const BoardDirectory::Left& left : board_.leaving()) {
    // A work file set aside returns under its name when the unit ends; a name goes only with its
    // original kept aside, and only while it is the file the unit left there.
    if (engine_.SetsAside(left.path) || !engine_.KeptOf(left.path)) continue;
    FileStatus now;
    const int error = files.StatEntry(board_.handle(), left.path, &now);
    if (error == ENOENT) continue;
    if (error != 0) return error;
    if (now.SameFileAs(left.file)) gone->push_back(left.path);
  }
  return 0;
}

int BoardWork::LinkInPlace(const std::filesystem::path& from, const std::filesystem::path& to) {
  FileSystem& files = board_.files();
  const int at = board_.handle();
  FileStatus linked;
  if (int error = files.StatEntry(at, from, &linked)) return error;
  for (unsigned n = 1; n <= kHiddenNameTries; ++n) {
    const std::filesystem::path beside = HiddenPath(to, HiddenKind::kNew, n);
    const int error = board_.LinkHere(at, from, beside);
    if (error == EEXIST) continue;
    if (error != 0) return error;
    // Renamed into place only while the name is still the file linked; another entry put there
    // meanwhile is not ours to move or remove.
    FileStatus there;
    if (int unknown = files.StatEntry(at, beside, &there)) {
      // Made a moment ago and nothing says otherwise: not left behind.
      board_.Unlink(beside);
      return unknown;
    }
    if (!there.SameFileAs(linked) || there.mode != linked.mode) return EACCES;
    if (int renamed = board_.Rename(beside, to)) {
      board_.Unlink(beside);
      return renamed;
    }
    return 0;
  }
  EndForTakenNames(board_, taken_name::kNew, HiddenPath(to, HiddenKind::kNew, kHiddenNameTries));
}

bool BoardWork::AppendFile(int in, ReplacementFile& out) {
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

void BoardWork::ReleaseSource() {
  last_source_.file.Close();
  last_source_.path.clear();
}

WorkOutcome BoardWork::Write(const FileWork& work, std::string_view prefix,
                             const std::filesystem::path& read_from) {
  // Only the install right after the one that read it may read the same open source again.
  ReadSource last = std::move(last_source_);
  ReleaseSource();
  FileSystem& files = board_.files();
  int error = 0;
  // A source that is missing adds nothing; with none there is nothing to install.
  std::vector<std::filesystem::path> present;
  for (const std::string& source : work.sources) {
    std::filesystem::path path = read_from.empty() ? board_.Resolve(source, &error) : read_from;
    if (error != 0) return WorkOutcome::kFailed;
    if (board_.HasEntryAt(path)) present.push_back(path);
  }
  if (present.empty()) return WorkOutcome::kNoSource;

  const std::filesystem::path target = board_.Resolve(work.target, &error);
  if (error != 0) return WorkOutcome::kFailed;
  if (!board_.Contains(target) || IsSpecialFile(files, board_.handle(), target) ||
      IsReadOnly(files, board_.handle(), target)) {
    return WorkOutcome::kFailed;
  }

  // Every source is open before the target is made. A source named by the install just before
  // is read again from the descriptor that install read, so both targets get the same bytes
  // whatever happens to the name between.
  std::vector<ReadSource> sources;
  std::uint64_t size = prefix.size();
  if (present.size() == 1 && last.file.is_open() && last.path == present[0]) {
    const int fd = last.file.fd();
    FileStatus status;
    if (files.Seek(fd, 0) != 0 || files.StatOpen(fd, &status) != 0) return WorkOutcome::kFailed;
    size += status.size;
    sources.push_back(std::move(last));
  } else {
    for (const std::filesystem::path& path : present) {
      ReadSource source{path, {}};
      FileStatus status;
      if (board_.OpenForReading(path, &source.file, &status) != 0) return WorkOutcome::kFailed;
      size += status.size;
      sources.push_back(std::move(source));
    }
  }

  ReplacementFile out;
  if (out.Open(board_, target) != 0) {
    if (!out.taken().empty()) EndForTakenNames(board_, taken_name::kNew, out.taken());
    return WorkOutcome::kFailed;
  }
  running_ = &work;
  done_ = prefix.size();
  total_ = size;
  if (out.Write(prefix) != 0) return WorkOutcome::kFailed;
  if (progress_ != nullptr) progress_->FileWorkAdvanced(work, done_, total_);
  for (const ReadSource& source : sources) {
    if (!AppendFile(source.file.fd(), out)) return WorkOutcome::kFailed;
  }
  // The sources are read whole before the target moves, so a file installed onto itself keeps it.
  const int committed = Replace(out);
  if (committed != 0 && out.replaced()) {
    FatalError(DosErrorFromErrno(committed), Place(part::kCommands, step::kSync));
  }
  if (committed != 0) return WorkOutcome::kFailed;
  board_.Arrive(target);
  if (out.Close() != 0) return WorkOutcome::kFailed;
  if (sources.size() == 1 && read_from.empty()) last_source_ = std::move(sources[0]);
  return WorkOutcome::kDone;
}

WorkOutcome BoardWork::Delete(std::string_view name) {
  ReleaseSource();
  FileSystem& files = board_.files();
  int error = 0;
  const std::filesystem::path path = board_.Resolve(name, &error);
  if (error != 0) return WorkOutcome::kFailed;
  const int at = board_.handle();
  if (board_.Leaving(path) || !HasEntry(files, at, path)) return WorkOutcome::kNoSource;
  if (!board_.Contains(path) || IsSpecialFile(files, at, path) || IsReadOnly(files, at, path)) {
    return WorkOutcome::kFailed;
  }
  if (in_unit() && (!Touches(path) || engine_.KeptOf(path))) {
    // The original is kept aside, and the name goes at the unit's end: a later step may fill it.
    if (!Touches(path) && Keep(path) != 0) return WorkOutcome::kFailed;
    if (Leave(path) != 0) return WorkOutcome::kFailed;
  } else if (board_.Unlink(path) != 0) {
    return WorkOutcome::kFailed;
  }
  // In a unit the directory is synced once, before the commit record.
  if (in_unit() && path.parent_path().empty()) {
    moved_ = true;
  } else if (int synced = files.SyncDirectory(at, path.parent_path())) {
    FatalError(DosErrorFromErrno(synced), Place(part::kCommands, step::kSync | 1));
  }
  return WorkOutcome::kDone;
}

std::uint64_t BoardWork::BeginUnit() {
  // Any other failure to tell is met by the unit's own calls.
  if (board_.CheckPresent() == ENOENT) BoardDirectoryRemoved(board_);
  if (lock_ != nullptr) lock_->Confirm(board_);
  moved_ = false;
  const std::uint64_t unit = engine_.Begin();
  engine_.note().what = std::move(what_);
  what_.clear();
  return unit;
}

int BoardWork::TakeBack(const std::vector<std::string>& restore,
                        const std::vector<std::string>& remove, std::uint64_t entry) {
  if (!in_unit()) return EINVAL;
  if (int error = FlushMoves()) return error;
  std::vector<std::filesystem::path> names(restore.begin(), restore.end());
  std::vector<std::filesystem::path> leaving;
  for (const std::string& name : remove) {
    names.emplace_back(name);
    if (!Touches(name)) leaving.emplace_back(name);
  }
  if (int error = Keep(names)) {
    engine_.Fail();
    return error;
  }
  for (const std::filesystem::path& path : leaving) {
    if (int error = Leave(path)) return error;
  }
  const std::vector<std::filesystem::path> restored(names.begin(), names.begin() + restore.size());
  if (int error = engine_.Restore(restored, entry)) {
    engine_.Fail();
    return error;
  }
  for (const std::filesystem::path& path : restored) board_.Arrive(path);
  if (!restored.empty()) moved_ = true;
  return 0;
}

void BoardWork::KeepAndRemove(std::string_view name) { KeepName(name, false); }

void BoardWork::KeepAndReturn(std::string_view name) { KeepName(name, true); }

void BoardWork::KeepName(std::string_view name, bool returns) {
  if (!in_unit()) return;
  if (FlushMoves() != 0) return;
  FileSystem& files = board_.files();
  int error = 0;
  const std::filesystem::path path = board_.Resolve(name, &error);
  if (error != 0) {
    engine_.Fail();
    return;
  }
  if (returns && Touches(path)) return;
  const EntryState state = StateOf(files, board_.handle(), path);
  if (state == EntryState::kLeftAlone) return;
  const bool fresh = !Touches(path);
  if (state == EntryState::kUnknown) {
    engine_.Fail();
    return;
  }
  if (returns) {
    if (Keep(path, true) != 0) {
      engine_.Fail();
      return;
    }
  } else if (fresh && std::find(announced_.begin(), announced_.end(), path) == announced_.end()) {
    // Kept aside with the next journal write: nothing changes under the name before its commit.
    announced_.push_back(path);
  }
  // Out of the unit's way: the name counts as free, though its file stands until the unit ends.
  if (fresh && state == EntryState::kReplaceable) Leave(path);  // a failure fails the unit
}

int BoardWork::Replace(ReplacementFile& out) {
  if (out.replaced()) return out.Commit();
  if (int error = out.Sync()) return error;
  if (in_unit()) {
    if (int error = FlushMoves()) return error;
    if (int error = Keep(out.target())) return error;
  }
  if (int error = out.Commit(/*sync_directory=*/!in_unit())) return error;
  // Until the commit record a stop rolls the unit back, whichever of its renames lasted; the
  // record itself must come after all of them.
  if (in_unit()) moved_ = true;
  return 0;
}

int BoardWork::Flush(DosTextFile& file) {
  if (!file.replacement().is_open()) return 0;
  if (int error = file.Stage()) return error;
  return DosErrorFromErrno(Replace(file.replacement()));
}

int BoardWork::Keep(const std::filesystem::path& path, bool returns) {
  return Keep(std::vector<std::filesystem::path>{path}, returns);
}

int BoardWork::Keep(const std::filesystem::path& path, const std::filesystem::path& also,
                    bool returns) {
  return Keep(std::vector<std::filesystem::path>{path, also}, returns);
}

int BoardWork::Keep(std::vector<std::filesystem::path> names, bool returns) {
  if (!in_unit()) return 0;
  // What was announced is kept as any original is, never set aside.
  if (!returns) {
    names.insert(names.end(), announced_.begin(), announced_.end());
    announced_.clear();
  }
  return engine_.Keep(names, returns);
}

void BoardWork::Announce(std::string_view name) {
  if (engine_.state() != UnitState::kOpen) return;
  int error = 0;
  const std::filesystem::path path = board_.Resolve(name, &error);
  if (error != 0 || !board_.Contains(path) || board_.Leaving(path) || Touches(path)) return;
  const EntryState state = StateOf(board_.files(), board_.handle(), path);
  if (state != EntryState::kNone && state != EntryState::kReplaceable) return;
  if (std::find(announced_.begin(), announced_.end(), path) == announced_.end()) {
    announced_.push_back(path);
  }
}

void BoardWork::EndUnit() {
  ReleaseSource();
  announced_.clear();
  planned_.clear();
  planned_names_.clear();
  moved_ = false;
}

void BoardWork::CommitUnit() {
  if (!in_unit()) return;
  // Before the commit record the unit stays open for RollBackUnit to put back.
  std::vector<std::filesystem::path> gone;
  int error = FinishMoves();
  // Whatever was announced and not yet written is kept aside now, before the commit record.
  if (error == 0 && !announced_.empty()) error = Keep(std::vector<std::filesystem::path>{});
  if (error == 0) error = Gone(&gone);
  if (error != 0) FatalError(DosErrorFromErrno(error), Place(part::kCommands, step::kRename));
  if (moved_) {
    if (int synced = board_.files().SyncDirectory(board_.handle(), "")) {
      FatalError(DosErrorFromErrno(synced), Place(part::kCommands, step::kSync | 2));
    }
  }
  const FileFailure failure = engine_.Commit(gone);
  if (failure.error != 0) {
    // Before the commit record the unit stays open for RollBackUnit to put back.
    if (!in_unit()) EndUnit();
    FatalError(failure.error, failure.place);
  }
  EndUnit();
}

FileFailure BoardWork::RollBackUnit() noexcept {
  if (!in_unit()) return {};
  const FileFailure failure = engine_.RollBack();
  EndUnit();
  return failure;
}

}  // namespace kesmor
