// What a stopped run left on the board, checked whole, then finished or rolled back.
#include "store/board_recovery.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <vector>

#include "base/printable_name.h"
#include "store/board_history.h"
#include "store/hidden_names.h"
#include "store/lock_holder.h"
#include "store/unit_engine.h"
#include "store/unit_journal.h"

namespace kesmor {
namespace {

struct Journal {
  std::filesystem::path path;
  std::vector<JournalRecord> records;
};

struct Hidden {
  std::string name;
  HiddenEntry entry;
};

// The refusals of a journal before its playback, which only the start-up meets.
constexpr FailurePlace kOutOfShape = Place(part::kRecovery, step::kRead | 1);
constexpr FailurePlace kTooLarge = Place(part::kRecovery, step::kRead | 2);  // > kMaxJournalSize
constexpr FailurePlace kNotOurs = Place(part::kRecovery, step::kRead | 3);   // not this user's

// Ends the start. `file` is relative to the board directory (empty for the directory itself); the
// report names it by the path the operator gave the board.
[[noreturn]] void Stop(const BoardDirectory& board, int error, FailurePlace place,
                       const std::filesystem::path& file,
                       std::optional<uid_t> owner = std::nullopt) {
  const int dos = DosErrorFromErrno(error);
  const std::filesystem::path shown = file.empty() ? board.shown_path() : board.shown_path() / file;
  std::string report = RecoveryReport(dos, place, shown);
  if (owner) report += OwnerReport(*owner);
  throw ProgramEnd{dos, report};
}

[[noreturn]] void Stop(const BoardDirectory& board, const PlaybackFailure& failure) {
  Stop(board, failure.error, failure.step.recovering(), failure.file, failure.owner);
}

// The program's hidden entries of the board's names, and every journal's, sorted by name.
std::vector<Hidden> HiddenEntries(const BoardDirectory& board) {
  std::vector<std::string> names;
  if (int error = board.Entries(&names)) {
    Stop(board, error, Place(part::kRecovery, step::kOpen), {});
  }
  std::vector<Hidden> entries;
  for (std::string& name : names) {
    std::optional<HiddenEntry> hidden = ParseHiddenName(name);
    if (!hidden) continue;
    // Any journal's name is read and checked: the program writes only its own under it.
    const bool ours = hidden->kind == HiddenKind::kJournal || IsBoardFileName(hidden->original);
    if (ours) entries.push_back({std::move(name), std::move(*hidden)});
  }
  std::sort(entries.begin(), entries.end(),
            [](const Hidden& a, const Hidden& b) { return a.name < b.name; });
  return entries;
}

// A journal as the program writes it: this user's, no write bits for group or others, and its one
// name (a further name could be another board's journal, linked in where hard links are open).
void CheckJournalStatus(const BoardDirectory& board, const FileStatus& status,
                        const std::filesystem::path& path) {
  const BoardOperators& operators = board.operators();
  if (!operators.IsOperator(status.owner)) Stop(board, EACCES, kNotOurs, path, status.owner);
  if (!operators.Trusts(status) || status.links != 1) Stop(board, EACCES, kNotOurs, path);
  if (status.size > kMaxJournalSize) Stop(board, EIO, kTooLarge, path);
}

std::vector<JournalRecord> ReadRecords(const BoardDirectory& board,
                                       const std::filesystem::path& path) {
  FileStatus status;
  std::string bytes;
  const int error = ReadJournal(board.files(), board.handle(), path, &status, &bytes);
  // Swapped for something else since it was looked at.
  if (error == ELOOP || error == EACCES) Stop(board, EACCES, kNotOurs, path);
  if (error == EFBIG) Stop(board, EIO, kTooLarge, path);
  if (error != 0) Stop(board, error, Place(part::kRecovery, step::kRead), path);
  CheckJournalStatus(board, status, path);
  std::optional<std::vector<JournalRecord>> records = ParseJournal(bytes);
  if (!records) Stop(board, EIO, kOutOfShape, path);
  return std::move(*records);
}

// Ends the start when the journal's playback did not start or finish: the report names the file
// refused, or else the journal.
void StopForJournal(const BoardDirectory& board, PlaybackFailure failure, const Journal& journal) {
  if (failure.error == 0) return;
  if (failure.step != unit_step::kForeignFile && failure.step != unit_step::kReadOnly) {
    failure.file = journal.path;
  }
  Stop(board, failure);
}

std::filesystem::path BoardFileOf(const Hidden& hidden) {
  if (hidden.entry.kind == HiddenKind::kJournal) return {};
  return hidden.entry.original;
}

// The originals in the history that no entry names: left by a stop while the oldest entries were
// removed. Only the program's own history directory is looked in, and only while every entry in
// it is one the program trusts: an entry renamed or planted there leaves its history as it is, for
// the operator to look at. Anything else there is left.
int RemoveUnnamedOriginals(FileSystem& files, int at, const BoardOperators& operators) {
  int fd = -1;
  if (OpenHistory(files, at, operators, false, &fd) != 0) return 0;
  const OpenFile history(files, fd);
  HistoryListing listing;
  if (ListHistory(files, fd, &listing) != 0) return 0;
  std::vector<const HistoryName*> unnamed;
  for (const HistoryName& original : listing.originals) {
    if (!listing.HasEntry(original.number)) unnamed.push_back(&original);
  }
  if (unnamed.empty()) return 0;
  for (const HistoryName& name : listing.entries) {
    HistoryEntry entry;
    int error = 0;
    if (ReadHistoryEntry(files, fd, operators, name, &entry, &error) != EntryTrust::kTrusted) {
      return 0;
    }
  }
  int removed = 0;
  for (const HistoryName* original : unnamed) {
    if (files.Unlink(fd, original->file) == 0) ++removed;
  }
  return removed;
}

}  // namespace

std::string RecoveryReport(int error, FailurePlace place, const std::filesystem::path& file) {
  return RuntimeErrorReport(error, place) + "Unfinished work on the board: see " +
         PrintableName(file.string()) + "\r\n";
}

std::string OwnerReport(uid_t owner) {
  return "It belongs to user " + PrintableUserName(owner) +
         ", not to the user running the program.\r\n";
}

bool UnitAtWork(BoardDirectory& board, LockHolder* holder) {
  board.StartCommand();
  std::vector<std::string> names;
  if (board.Entries(&names) != 0) return false;  // RecoverBoard reports the listing's failure
  FileSystem& files = board.files();
  for (const std::string& name : names) {
    const std::optional<HiddenEntry> hidden = ParseHiddenName(name);
    if (!hidden || hidden->kind != HiddenKind::kJournal) continue;
    int fd = -1;
    if (files.OpenRead(board.handle(), name, /*follow_links=*/false, &fd) != 0) continue;
    const OpenFile journal(files, fd);
    FileStatus status;
    bool held = false;
    if (files.StatOpen(fd, &status) != 0 || !status.regular() || TestForLock(fd, &held) != 0 ||
        !held) {
      continue;
    }
    const OperatorRights rights(&board.rights());
    *holder = FindLockHolder(fd);
    return true;
  }
  return false;
}

Recovered RecoverBoard(const BoardDirectory& board) {
  Recovered recovered;
  FileSystem& files = board.files();
  const int at = board.handle();

  // Everything is read and checked before anything changes: what fails a check stops it all.
  const std::vector<Hidden> hidden = HiddenEntries(board);
  std::vector<Journal> journals;
  for (const Hidden& entry : hidden) {
    if (entry.entry.kind != HiddenKind::kJournal) continue;
    const std::filesystem::path path = entry.name;
    FileStatus status;
    if (int error = files.StatEntry(at, path, &status)) {
      if (error == ENOENT) continue;
      Stop(board, error, Place(part::kRecovery, step::kRead), path);
    }
    if (!status.regular()) continue;  // not one the program wrote: a leftover, below
    CheckJournalStatus(board, status, path);
    journals.push_back({path, ReadRecords(board, path)});
  }
  std::vector<std::string> accounted;  // the journals' own and their kept names
  for (const Journal& journal : journals) {
    // PlayBack checks its journal before it changes anything; any others are checked here first.
    if (journals.size() > 1) {
      StopForJournal(board, CheckPlayback(files, at, journal.records), journal);
    }
    accounted.push_back(journal.path.filename().string());
    for (const JournalRecord& record : journal.records) accounted.push_back(record.kept);
  }
  std::vector<JournalRecord> journaled;
  for (const Journal& journal : journals) {
    journaled.insert(journaled.end(), journal.records.begin(), journal.records.end());
  }
  for (const Hidden& entry : hidden) {
    if (std::find(accounted.begin(), accounted.end(), entry.name) != accounted.end()) continue;
    PlaybackFailure failure =
        CheckLeftover(files, at, board.operators(), entry.name, BoardFileOf(entry), journaled);
    if (failure.error != 0) Stop(board, failure);
  }

  // The history, for a finished unit's entry and for an undo's originals put back there.
  bool needs_history = false;
  bool makes_history = false;
  for (const Journal& journal : journals) {
    for (const JournalRecord& record : journal.records) {
      if (record.kind == JournalRecord::Kind::kRestored) needs_history = true;
    }
    if (EntryRecord(journal.records) != nullptr) makes_history = true;
  }
  OpenFile history_file;
  int history = -1;
  if (needs_history || makes_history) {
    int fd = -1;
    if (OpenHistory(files, at, board.operators(), makes_history, &fd) == 0) {
      history_file = OpenFile(files, fd);
      history = fd;
    }
  }

  for (const Journal& journal : journals) {
    StopForJournal(board, PlayBack(board, journal.records, history), journal);
    const bool committed = std::any_of(
        journal.records.begin(), journal.records.end(),
        [](const JournalRecord& r) { return r.kind == JournalRecord::Kind::kCommitted; });
    ++(committed ? recovered.finished : recovered.rolled_back);
  }

  // The journals go last: until then a stop here leaves them to play again, which changes nothing
  // twice, and their records still vouch for the unit's other files.
  bool changed = false;
  for (const Hidden& entry : HiddenEntries(board)) {
    const std::filesystem::path path = entry.name;
    const bool played = std::any_of(journals.begin(), journals.end(),
                                    [&](const Journal& journal) { return journal.path == path; });
    if (played) continue;
    FileStatus status;
    if (int error = files.StatEntry(at, path, &status)) {
      if (error == ENOENT) continue;
      Stop(board, error, Place(part::kRecovery, step::kDelete | 4), path);
    }
    if (status.directory()) continue;
    const std::filesystem::path original = BoardFileOf(entry);
    if (PlaybackFailure failure =
            CheckLeftover(files, at, board.operators(), path, original, journaled);
        failure.error != 0) {
      Stop(board, failure);
    }
    FileStatus there;
    const bool name_free = !original.empty() && files.StatEntry(at, original, &there) == ENOENT;
    if (entry.entry.kind == HiddenKind::kKept && status.regular() && name_free &&
        board.Contains(original)) {
      if (int error = board.Rename(path, original))
        Stop(board, error, Place(part::kRecovery, step::kRename | 1), path);
      ++recovered.put_back;
    } else {
      const int error = board.Unlink(path);
      if (error != 0 && error != ENOENT)
        Stop(board, error, Place(part::kRecovery, step::kDelete | 4), path);
      ++recovered.removed;
    }
    changed = true;
  }
  if (changed) {
    if (int error = files.SyncDirectory(at, ""))
      Stop(board, error, Place(part::kRecovery, step::kSync | 1), {});
  }
  for (const Journal& journal : journals) {
    if (int error = EndJournal(board, journal.path, journal.records, history))
      Stop(board, error, unit_step::kRemoveJournal.recovering(), journal.path);
  }
  recovered.removed += RemoveUnnamedOriginals(files, at, board.operators());
  return recovered;
}

}  // namespace kesmor
