// The unit engine: the checks before a playback, the keeping, the commit and the rollback.
#include "store/unit_engine.h"

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <string>

#include "base/board_names.h"
#include "store/board_lock.h"
#include "store/hidden_names.h"
#include "store/taken_names.h"

namespace kesmor {
namespace {

PlaybackFailure Failed(int error, UnitStep step, const std::filesystem::path& file) {
  return PlaybackFailure{error, step, file, std::nullopt};
}

// Refused: the file is not what the unit left there.
PlaybackFailure Refused(UnitStep step, const std::filesystem::path& file,
                        const FileStatus& status) {
  PlaybackFailure failure = Failed(EACCES, step, file);
  if (status.owner != ::geteuid()) failure.owner = status.owner;
  return failure;
}

// A file the running user may not write, as a command judges it: no write bits at all (whoever
// runs the program), or refused by access(W_OK). A symlink never is: it is replaced, not followed.
PlaybackFailure CheckWritable(FileSystem& files, int at, const std::filesystem::path& path,
                              const FileStatus& status) {
  if (status.link()) return {};
  if ((status.mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
    return Refused(unit_step::kReadOnly, path, status);
  }
  // access(W_OK) cannot refuse root, nor the owner a file with the owner's write bit.
  const uid_t user = ::geteuid();
  if (user == 0 || (status.owner == user && (status.mode & S_IWUSR) != 0)) return {};
  if (files.CheckWritable(at, path) == EACCES) return Refused(unit_step::kReadOnly, path, status);
  return {};
}

// The same for whatever is under the name; `*status` is what it is, `*exists` whether anything is.
PlaybackFailure CheckWritable(FileSystem& files, int at, const std::filesystem::path& path,
                              FileStatus* status, bool* exists) {
  *exists = false;
  if (int error = files.StatEntry(at, path, status)) {
    return error == ENOENT ? PlaybackFailure{} : Failed(error, unit_step::kReadOnly, path);
  }
  *exists = true;
  return CheckWritable(files, at, path, *status);
}

// The kept original of the record, when anything is under its kept name: it must be the very
// file kept, as far as its owner, type and write bits tell.
PlaybackFailure CheckKept(FileSystem& files, int at, const std::filesystem::path& kept,
                          const JournalRecord& record, bool* present, FileStatus* found) {
  *present = false;
  FileStatus& status = *found;
  if (int error = files.StatEntry(at, kept, &status)) {
    return error == ENOENT ? PlaybackFailure{} : Failed(error, unit_step::kForeignFile, kept);
  }
  *present = true;
  constexpr mode_t kOthersWrite = S_IWGRP | S_IWOTH;
  const bool same_type = (status.mode & S_IFMT) == (record.mode & S_IFMT);
  const bool more_open = !status.link() && (status.mode & kOthersWrite & ~record.mode) != 0;
  if (status.owner != record.owner || !same_type || more_open) {
    return Refused(unit_step::kForeignFile, kept, status);
  }
  return {};
}

bool Committed(const std::vector<JournalRecord>& records) {
  return std::any_of(records.begin(), records.end(), [](const JournalRecord& record) {
    return record.kind == JournalRecord::Kind::kCommitted;
  });
}

// What the checks found of a record's files, for the playback to act on without asking again.
struct Found {
  bool present = false;  // the kept original (kKept, kKeptToReturn) or the new file (kNew) is there
  bool same_file = false;  // the kept original is a further name of the file under its name
  // For kRestored: the name's own original is kept aside too, and is put back over the restored
  // file once that has a further name in the history again.
  bool kept_too = false;
};

// The record that keeps the name's original, when one does.
const JournalRecord* KeptRecordOf(const std::vector<JournalRecord>& records,
                                  const std::string& name) {
  for (const JournalRecord& record : records) {
    if (!record.kept.empty() && record.name == name) return &record;
  }
  return nullptr;
}

// CheckPlayback, noting in `found` (when given) what it found of each record; `history` is the
// history directory when it is open (-1 otherwise).
PlaybackFailure CheckRecords(FileSystem& files, int at, const std::vector<JournalRecord>& records,
                             int history, std::vector<Found>* found) {
  const bool committed = Committed(records);
  if (found != nullptr) found->assign(records.size(), Found{});
  // A name an undo filled from the history: its file goes back there, whatever its mode.
  auto restored = [&records](const std::string& name) {
    return std::any_of(records.begin(), records.end(), [&name](const JournalRecord& record) {
      return record.kind == JournalRecord::Kind::kRestored && record.name == name;
    });
  };
  for (std::size_t i = 0; i < records.size(); ++i) {
    const JournalRecord& record = records[i];
    Found here;
    using Kind = JournalRecord::Kind;
    if (record.kind == Kind::kCommitted || record.kind == Kind::kEntry ||
        record.kind == Kind::kDrop || record.kind == Kind::kLeft) {
      continue;
    }
    if (!IsBoardFileName(record.name)) return Failed(EACCES, unit_step::kForeignName, {});
    // Removed by the playback only while it is the very original kept, which is checked below.
    if (record.kind == Kind::kGone) continue;
    const std::filesystem::path path = record.name;
    FileStatus named;
    if (record.kind == Kind::kRestored) {
      if (committed) continue;
      // Nothing goes back while the original is still in the history (it never left, or a
      // further name of it is there again), nor while the name still holds its own file.
      FileStatus held;
      const std::string held_name = HistoryOriginalFileName(record.number, record.name);
      if (history >= 0 && files.StatEntry(history, held_name, &held) == 0) continue;
      const JournalRecord* own = KeptRecordOf(records, record.name);
      FileStatus own_kept;
      const bool own_present = own != nullptr && files.StatEntry(at, own->kept, &own_kept) == 0;
      if (own_present && files.StatEntry(at, path, &named) == 0 && named.SameFileAs(own_kept)) {
        continue;
      }
      // What goes back into the history must be the very original that came out of it.
      if (PlaybackFailure failure = CheckKept(files, at, path, record, &here.present, &named);
          failure.error != 0) {
        return failure;
      }
      here.kept_too = own_present;
      if (found != nullptr) (*found)[i] = here;
      continue;
    }
    if (record.kind == Kind::kNew && !committed && restored(record.name)) {
      // Returned to the history first; nothing of the unit's own is left under the name.
      continue;
    }
    if (record.kind == JournalRecord::Kind::kNew) {
      if (committed) continue;
      if (PlaybackFailure failure = CheckWritable(files, at, path, &named, &here.present);
          failure.error != 0) {
        return failure;
      }
      if (found != nullptr) (*found)[i] = here;
      continue;
    }
    if (!IsKeptNameOf(record.kept, record.name)) {
      return Failed(EACCES, unit_step::kForeignName, {});
    }
    const std::filesystem::path kept = record.kept;
    FileStatus status;
    if (PlaybackFailure failure = CheckKept(files, at, kept, record, &here.present, &status);
        failure.error != 0) {
      return failure;
    }
    if (!here.present) continue;
    // What the playback replaces or deletes: the name the original returns to, or the original.
    if (!committed && restored(record.name)) {
      // Whatever its mode, the restored file under the name goes back to the history first.
      FileStatus there;
      here.same_file = files.StatEntry(at, path, &there) == 0 && there.SameFileAs(status);
    } else if (!committed || record.kind == JournalRecord::Kind::kKeptToReturn) {
      bool exists = false;
      if (PlaybackFailure failure = CheckWritable(files, at, path, &named, &exists);
          failure.error != 0) {
        return failure;
      }
      here.same_file = exists && named.SameFileAs(status);
    } else if (const JournalRecord* entry = EntryRecord(records);
               entry == nullptr || IsUnkeptEntry(*entry)) {
      // An original about to be removed; one going into the history is only moved.
      if (PlaybackFailure failure = CheckWritable(files, at, kept, status); failure.error != 0) {
        return failure;
      }
    }
    if (found != nullptr) (*found)[i] = here;
  }
  return {};
}

// True when the two files hold the same bytes, as far as a small file is read to tell: one larger
// than a table counts as changed, unread.
bool SameBytes(FileSystem& files, int at, const std::filesystem::path& a,
               const std::filesystem::path& b) {
  constexpr std::size_t kMost = std::size_t{64} * 1024;
  auto read = [&](const std::filesystem::path& path, std::string* bytes) {
    int fd = -1;
    if (files.OpenRead(at, path, false, &fd) != 0) return false;
    const OpenFile file(files, fd);
    char buffer[4096];
    for (;;) {
      std::size_t got = 0;
      if (files.Read(fd, buffer, sizeof buffer, &got) != 0) return false;
      if (got == 0) return true;
      bytes->append(buffer, got);
      if (bytes->size() > kMost) return false;
    }
  };
  std::string first;
  std::string second;
  return read(a, &first) && read(b, &second) && first == second;
}

// The entries a committed unit drops, each manifest before its originals: a stop between leaves
// only originals no entry names, which the next start removes. The board comes before its
// history: a name that cannot be removed for what it is (a directory under an entry's name, a
// file the user may not remove) is passed over and left for `check` to report, and an entry whose
// manifest stays keeps its originals. Any other failure stops the playback as any other step: the
// next start removes them, and the history keeps its bounds.
PlaybackFailure DropEntries(FileSystem& files, const std::vector<JournalRecord>& records,
                            int history) {
  const bool drops = std::any_of(records.begin(), records.end(), [](const JournalRecord& record) {
    return record.kind == JournalRecord::Kind::kDrop;
  });
  if (!Committed(records) || !drops || history < 0) return {};
  HistoryListing listing;
  if (int error = ListHistory(files, history, &listing)) {
    return Failed(error, unit_step::kRemoveKept, kHistoryDirectoryName);
  }
  // True when the name is gone; a failure other than what the name is stops the playback.
  auto drop = [&](const HistoryName& name, UnitStep step, bool* gone) {
    const int error = files.Unlink(history, name.file);
    *gone = error == 0 || error == ENOENT;
    const bool passed_over = error == EISDIR || error == ENOTEMPTY || error == EPERM ||
                             error == EACCES || error == EBUSY || error == ENOTDIR;
    return *gone || passed_over
               ? PlaybackFailure{}
               : Failed(error, step, std::filesystem::path(kHistoryDirectoryName) / name.file);
  };
  for (const JournalRecord& record : records) {
    if (record.kind != JournalRecord::Kind::kDrop) continue;
    bool manifest_gone = true;
    for (const HistoryName& name : listing.entries) {
      if (name.number != record.number) continue;
      bool gone = false;
      if (PlaybackFailure failure = drop(name, unit_step::kRemoveJournal, &gone);
          failure.error != 0)
        return failure;
      manifest_gone = manifest_gone && gone;
    }
    if (!manifest_gone) continue;
    for (const HistoryName& name : listing.originals) {
      if (name.number != record.number) continue;
      bool gone = false;
      if (PlaybackFailure failure = drop(name, unit_step::kRemoveKept, &gone); failure.error != 0)
        return failure;
    }
  }
  return {};
}

}  // namespace

bool NoHardLinks(int error) {
  return error == EPERM || error == ENOTSUP || error == EXDEV || error == EMLINK || error == ENOSYS;
}

bool IsKeptNameOf(std::string_view kept, std::string_view name) {
  const std::string prefix = HiddenPath(std::string(name), HiddenKind::kKept, 0).string();
  // The form ends in the number: the prefix is everything before its one digit "0".
  const std::string_view stem = std::string_view(prefix).substr(0, prefix.size() - 1);
  if (!kept.starts_with(stem) || kept.size() == stem.size()) return false;
  const std::string_view number = kept.substr(stem.size());
  if (number.size() > 9 || number[0] == '0') return false;
  return std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; });
}

PlaybackFailure CheckPlayback(FileSystem& files, int at,
                              const std::vector<JournalRecord>& records) {
  return CheckRecords(files, at, records, -1, nullptr);
}

PlaybackFailure CheckLeftover(FileSystem& files, int at, const BoardOperators& operators,
                              const std::filesystem::path& entry,
                              const std::filesystem::path& board_file,
                              const std::vector<JournalRecord>& journaled) {
  FileStatus status;
  if (int error = files.StatEntry(at, entry, &status)) {
    return error == ENOENT ? PlaybackFailure{} : Failed(error, unit_step::kForeignFile, entry);
  }
  if (status.directory()) return {};
  constexpr mode_t kOthersWrite = S_IWGRP | S_IWOTH;
  const mode_t open_bits = status.link() ? 0 : status.mode & kOthersWrite;
  // Owned by `owner`, and open to no more writers than `mode` is.
  auto as = [&](uid_t owner, mode_t mode) {
    return status.owner == owner && (open_bits & ~mode) == 0;
  };
  bool allowed = operators.Trusts(status);
  if (!allowed && !board_file.empty()) {
    FileStatus of;
    const int error = files.StatEntry(at, board_file, &of);
    if (error != 0 && error != ENOENT) return Failed(error, unit_step::kForeignFile, board_file);
    allowed = error == 0 && as(of.owner, of.link() ? 0 : of.mode);
  }
  for (const JournalRecord& record : journaled) {
    if (!record.kept.empty() && !allowed) allowed = as(record.owner, record.mode);
  }
  if (!allowed) return Refused(unit_step::kForeignFile, entry, status);
  return CheckWritable(files, at, entry, status);
}

const JournalRecord* EntryRecord(const std::vector<JournalRecord>& records) {
  for (const JournalRecord& record : records) {
    if (record.kind == JournalRecord::Kind::kEntry) return &record;
  }
  return nullptr;
}

int EndJournal(const BoardDirectory& board, const std::filesystem::path& journal,
               const std::vector<JournalRecord>& records, int history) {
  const JournalRecord* entry = EntryRecord(records);
  if (entry != nullptr && history >= 0 && Committed(records)) {
    const std::string manifest = HistoryEntryFileName(entry->number, entry->bytes);
    // Removed in place of moved, the entry's originals would be left without it, and undo would
    // take back an older unit: the journal stays for the next start to move.
    // No sync: should a power cut undo the move, the journal is found in the board again and its
    // playback done once more.
    return board.MoveAway(journal, history, manifest);
  }
  const int error = board.Unlink(journal);
  return error == ENOENT ? 0 : error;
}

PlaybackFailure PlayBack(const BoardDirectory& board, const std::vector<JournalRecord>& records,
                         int history) {
  FileSystem& files = board.files();
  const int at = board.handle();
  std::vector<Found> found;
  if (PlaybackFailure failure = CheckRecords(files, at, records, history, &found);
      failure.error != 0) {
    return failure;
  }
  auto remove = [&board](const std::filesystem::path& path, UnitStep step) {
    const int error = board.Unlink(path);
    return error == 0 || error == ENOENT ? PlaybackFailure{} : Failed(error, step, path);
  };
  auto put_back = [&board](const std::filesystem::path& kept, const std::filesystem::path& path,
                           bool same_file, UnitStep step) {
    int error = board.Rename(kept, path);
    // A rename between two names of one file (a move that came back to its place) leaves both.
    if (error == 0 && same_file) error = board.Unlink(kept);
    return error == 0 || error == ENOENT ? PlaybackFailure{} : Failed(error, step, kept);
  };

  const JournalRecord* entry = EntryRecord(records);
  // A kept original goes into the unit's history entry, or without a history, away. A move that
  // fails stops the playback: removed, the original would be missing from an entry that names it.
  const bool marker = entry != nullptr && IsUnkeptEntry(*entry);
  auto keep = [&](const JournalRecord& record) {
    if (entry != nullptr && !marker && history >= 0) {
      const std::string held = HistoryOriginalFileName(entry->number, record.name);
      const int error = board.MoveAway(record.kept, history, held);
      return error == 0 ? PlaybackFailure{} : Failed(error, unit_step::kRemoveKept, record.kept);
    }
    return remove(record.kept, unit_step::kRemoveKept);
  };
  // An original an undo restored goes back into the entry that keeps it: as a further name while
  // the name's own original is to be put back over it, so that the name is never free.
  auto unrestore = [&](const JournalRecord& record, bool kept_too) {
    if (history < 0) return Failed(EBADF, unit_step::kPutBack, record.name);
    const std::string held = HistoryOriginalFileName(record.number, record.name);
    int error = EPERM;
    if (kept_too) error = files.Link(at, record.name, history, held);
    // Where there are no hard links, or nothing is to come back over it, the file is moved.
    if (NoHardLinks(error)) error = board.MoveAway(record.name, history, held);
    return error == 0 || error == ENOENT ? PlaybackFailure{}
                                         : Failed(error, unit_step::kPutBack, record.name);
  };

  bool changed = false;
  const bool committed = Committed(records);
  // A committed unit's removals come first, while the originals they are checked against are
  // still beside them: only a name that is still its kept original goes.
  for (const JournalRecord& record : records) {
    if (!committed || record.kind != JournalRecord::Kind::kGone) continue;
    const JournalRecord* own = KeptRecordOf(records, record.name);
    if (own == nullptr) continue;
    FileStatus there;
    FileStatus original;
    int error = files.StatEntry(at, record.name, &there);
    if (error == 0) error = files.StatEntry(at, own->kept, &original);
    // Gone already, or its original moved on: done before.
    if (error == ENOENT) continue;
    if (error != 0) return Failed(error, unit_step::kRemoveGone, record.name);
    if (!there.SameFileAs(original)) continue;
    if (PlaybackFailure failure = remove(record.name, unit_step::kRemoveGone); failure.error != 0) {
      return failure;
    }
    changed = true;
  }
  for (std::size_t n = 0; n < records.size(); ++n) {
    // Forward to finish a committed unit, in reverse to roll one back.
    const std::size_t i = committed ? n : records.size() - 1 - n;
    const JournalRecord& record = records[i];
    // Nothing to do where the file never came to be, or the original never left or is gone (a
    // removal, done above, finds nothing here either).
    if (!found[i].present) continue;
    PlaybackFailure failure;
    if (committed && record.kind == JournalRecord::Kind::kKept) {
      failure = keep(record);
    } else if (record.kind == JournalRecord::Kind::kRestored) {
      failure = unrestore(record, found[i].kept_too);
    } else if (record.kind == JournalRecord::Kind::kNew) {
      failure = remove(record.name, unit_step::kRemoveNew);
    } else {
      const UnitStep step = committed ? unit_step::kReturnAside : unit_step::kPutBack;
      failure = put_back(record.kept, record.name, found[i].same_file, step);
    }
    if (failure.error != 0) return failure;
    changed = true;
  }
  // A rollback's put-backs must last before its journal goes. What a commit does after its record
  // needs no sync of its own: until the journal has gone it is done again from the journal, and
  // should the journal's move outlast the moves before it, what they left is a kept original
  // under a taken name, which the next start removes.
  const bool into_history = committed && entry != nullptr && !marker && history >= 0;
  if (changed && !into_history) {
    if (int error = files.SyncDirectory(at, "")) return Failed(error, unit_step::kSync, {});
  }
  return DropEntries(files, records, history);
}

int UnitEngine::Record(const std::vector<JournalRecord>& records) {
  const bool first = !journal_->made();
  if (int error = journal_->Append(records)) return error;
  // The journal, locked, is there before the board's lock is looked at, and a program that took
  // the lock file's name over looks for locked journals after it did: one of the two sees the
  // other. Nothing of the unit has changed yet: its put-back only removes the journal.
  if (first && lock_ != nullptr && lock_->Lost(board_)) EndForLostLock(board_);
  return 0;
}

std::uint64_t UnitEngine::Begin() {
  End();
  journal_.emplace(board_);
  state_ = UnitState::kOpen;
  return ++unit_;
}

void UnitEngine::End() noexcept {
  records_.clear();
  gone_.clear();
  board_.ReleaseAll();
  journal_.reset();
  state_ = UnitState::kNone;
  note_ = HistoryNote{};
  history_.Close();
  history_error_.reset();
}

int UnitEngine::History() {
  if (!history_error_) {
    int fd = -1;
    history_error_ = OpenHistory(board_.files(), board_.handle(), board_.operators(), true, &fd);
    if (*history_error_ == 0) history_ = OpenFile(board_.files(), fd);
  }
  return history_.is_open() ? history_.fd() : -1;
}

int UnitEngine::EntryRecords(std::vector<JournalRecord>* closing) {
  using Kind = JournalRecord::Kind;
  closing->clear();
  const bool changed = std::any_of(records_.begin(), records_.end(), [](const JournalRecord& r) {
    return r.kind == Kind::kKept || r.kind == Kind::kNew;
  });
  if (!bounds_.on() || !changed) return 0;
  // The board comes before its history: a directory that is not the program's own, that the
  // user may not make or read, or that has no entry number left is never worked, and the unit
  // leaves no entry. Another failure (an I/O error, a full disk) fails the unit, which is put
  // back.
  auto passed_over = [](int error) {
    return error == EACCES || error == EPERM || error == EROFS || error == EMLINK;
  };
  if (History() < 0) return passed_over(*history_error_) ? 0 : *history_error_;
  FileSystem& files = board_.files();
  const int at = board_.handle();
  HistoryListing listing;
  if (int error = ListHistory(files, History(), &listing)) return passed_over(error) ? 0 : error;
  if (listing.next == 0) return 0;

  JournalRecord entry{Kind::kEntry, "", ""};
  entry.number = listing.next;
  entry.time = static_cast<std::int64_t>(::time(nullptr));
  entry.owner = ::getuid();
  entry.slots = note_.slots;
  for (const JournalRecord& record : records_) {
    if (const int slot = SlotOfFileName(record.name);
        slot > 0 && record.kind != Kind::kKeptToReturn) {
      entry.slots |= std::uint32_t{1} << (slot - 1);
    }
  }
  entry.undoes = note_.undoes;
  entry.text = note_.what;
  std::vector<JournalRecord> left;
  for (const JournalRecord& record : records_) {
    if (record.kind != Kind::kKept && record.kind != Kind::kNew) continue;
    FileStatus status;
    int error = files.StatEntry(at, record.name, &status);
    // A work file the unit made and removed again changed nothing there.
    if (record.kind == Kind::kNew && error == ENOENT) continue;
    // A name the commit removes is left with nothing.
    if (std::find(gone_.begin(), gone_.end(), record.name) != gone_.end()) error = ENOENT;
    JournalRecord there{Kind::kLeft, record.name, ""};
    if (error == ENOENT) {
      there.absent = true;
    } else if (error != 0) {
      return error;
    } else {
      there.inode = status.inode;
      there.size = status.size;
      there.modified_ns = status.modified_ns;
    }
    left.push_back(there);
  }
  if (left.empty()) return 0;
  // The bytes the history will hold: an original the unit left under a board name too (a swap's,
  // a move's) costs none; one of further names elsewhere (an older entry's) counts in full.
  for (const JournalRecord& record : records_) {
    if (record.kind != Kind::kKept) continue;
    FileStatus kept;
    const int kept_error = files.StatEntry(at, record.kept, &kept);
    if (kept_error == ENOENT) continue;
    if (kept_error != 0) return kept_error;
    const bool on_board =
        kept.links > 1 && std::any_of(left.begin(), left.end(), [&kept](const JournalRecord& l) {
          return !l.absent && l.inode == kept.inode;
        });
    if (!on_board) entry.bytes += kept.size;
  }
  // More than the bound alone: the unit leaves a marker that keeps none of its originals (they
  // are removed as without a history), and the others stay.
  if (entry.bytes > bounds_.bytes) {
    entry.size = entry.bytes;
    entry.bound = bounds_.bytes;
    entry.bytes = 0;
  }
  closing->push_back(entry);
  closing->insert(closing->end(), left.begin(), left.end());
  std::uint64_t units = listing.entries.size() + 1;
  std::uint64_t bytes = entry.bytes;
  for (const HistoryName& name : listing.entries) bytes += name.bytes;
  // The oldest entries past the bounds, at most kMostDropsPerUnit of them: the rest go with the
  // units after it, so that the journal stays small however far the bounds were lowered. A name
  // that is not a regular file is no entry of the program's: it is passed over and not counted.
  unsigned drops = 0;
  for (const HistoryName& oldest : listing.entries) {
    if (units <= bounds_.units && bytes <= bounds_.bytes) break;
    if (drops == kMostDropsPerUnit) break;
    --units;
    bytes -= std::min(bytes, oldest.bytes);
    FileStatus status;
    if (int error = files.StatEntry(History(), oldest.file, &status)) {
      if (error == ENOENT) continue;
      return error;
    }
    if (!status.regular()) continue;
    JournalRecord drop{Kind::kDrop, "", ""};
    drop.number = oldest.number;
    closing->push_back(drop);
    ++drops;
  }
  return 0;
}

bool UnitEngine::ChangedNoByte() {
  using Kind = JournalRecord::Kind;
  if (!gone_.empty()) return false;
  FileSystem& files = board_.files();
  const int at = board_.handle();
  for (const JournalRecord& record : records_) {
    if (record.kind != Kind::kKept && record.kind != Kind::kNew) continue;
    FileStatus status;
    const int error = files.StatEntry(at, record.name, &status);
    if (record.kind == Kind::kNew) {
      if (error == ENOENT) continue;
      return false;
    }
    if (error != 0 || !SameBytes(files, at, record.kept, record.name)) return false;
  }
  return true;
}

int UnitEngine::Restore(const std::vector<std::filesystem::path>& paths, std::uint64_t entry) {
  if (!journal_ || History() < 0) return EBADF;
  std::vector<JournalRecord> records;
  for (const std::filesystem::path& path : paths) {
    JournalRecord record{JournalRecord::Kind::kRestored, path.filename().string(), ""};
    record.number = entry;
    FileStatus original;
    const std::string held = HistoryOriginalFileName(entry, record.name);
    if (int error = board_.files().StatEntry(History(), held, &original)) return error;
    record.owner = original.owner;
    record.mode = original.mode;
    records.push_back(record);
  }
  if (records.empty()) return 0;
  if (int error = Record(records)) return error;
  for (const JournalRecord& record : records) {
    records_.push_back(record);
    board_.Hold(record.name);
  }
  for (const JournalRecord& record : records) {
    // Over the name's own file, which is kept aside under a further name: the name is never free.
    const std::string held = HistoryOriginalFileName(entry, record.name);
    if (int error = board_.MoveHere(History(), held, record.name)) {
      return error;
    }
  }
  return 0;
}

bool UnitEngine::Touches(const std::filesystem::path& path) const {
  return std::any_of(records_.begin(), records_.end(), [&](const JournalRecord& record) {
    return record.kind != JournalRecord::Kind::kCommitted &&
           std::filesystem::path(record.name) == path;
  });
}

bool UnitEngine::SetsAside(const std::filesystem::path& path) const {
  return std::any_of(records_.begin(), records_.end(), [&](const JournalRecord& record) {
    return record.kind == JournalRecord::Kind::kKeptToReturn &&
           std::filesystem::path(record.name) == path;
  });
}

std::optional<std::filesystem::path> UnitEngine::KeptOf(const std::filesystem::path& path) const {
  for (const JournalRecord& record : records_) {
    if (!record.kept.empty() && std::filesystem::path(record.name) == path) {
      return std::filesystem::path(record.kept);
    }
  }
  return std::nullopt;
}

std::filesystem::path UnitEngine::KeptName(const std::filesystem::path& path) {
  std::filesystem::path kept;
  for (unsigned tries = 0; tries < kHiddenNameTries; ++tries) {
    kept = HiddenPath(path, HiddenKind::kKept, ++kept_count_);
    // Free, or not to be told of: the exclusive rename decides.
    FileStatus status;
    if (board_.files().StatEntry(board_.handle(), kept, &status) != 0) return kept;
  }
  EndForTakenNames(board_, taken_name::kKept, kept);
}

int UnitEngine::Keep(const std::filesystem::path& path, const std::filesystem::path& also,
                     bool returns) {
  return Keep(std::vector<std::filesystem::path>{path, also}, returns);
}

int UnitEngine::Keep(const std::vector<std::filesystem::path>& paths, bool returns) {
  if (!journal_) return 0;
  FileSystem& files = board_.files();
  std::vector<JournalRecord> records;
  for (const std::filesystem::path& each : paths) {
    const std::string name = each.filename().string();
    const bool listed = std::any_of(records.begin(), records.end(),
                                    [&name](const JournalRecord& r) { return r.name == name; });
    if (each.empty() || Touches(each) || listed) continue;
    if (!board_.Contains(each) || !IsBoardFileName(name)) return EACCES;
    FileStatus status;
    if (int error = files.StatEntry(board_.handle(), each, &status)) {
      if (error != ENOENT) return error;
      records.push_back({JournalRecord::Kind::kNew, name, ""});
      continue;
    }
    // Only a file or a symlink is kept aside, as every step refuses anything else under a board
    // name (a directory, a pipe put there meanwhile): nothing is recorded.
    if (!status.regular() && !status.link()) return EACCES;
    const std::filesystem::path kept = KeptName(each);
    const JournalRecord::Kind kind =
        returns ? JournalRecord::Kind::kKeptToReturn : JournalRecord::Kind::kKept;
    records.push_back({kind, name, kept.filename().string(), status.owner, status.mode});
  }
  if (records.empty()) return 0;
  // The names to be made first: a rollback, in reverse, puts the originals back before it removes
  // what the unit made, as when each name is recorded by its own step.
  std::stable_partition(records.begin(), records.end(), [](const JournalRecord& record) {
    return record.kind == JournalRecord::Kind::kNew;
  });
  if (int error = Record(records)) {
    if (!journal_->taken().empty())
      EndForTakenNames(board_, taken_name::kJournal, journal_->taken());
    return error;
  }
  for (JournalRecord& record : records) {
    const std::filesystem::path named = record.name;
    // Listed before the link: one that fails halfway is still put back.
    records_.push_back(record);
    board_.Hold(named);
    if (record.kept.empty()) continue;
    // A further name: the original stays under its own until a new file is renamed over it.
    int error = board_.LinkHere(board_.handle(), named, record.kept);
    if (NoHardLinks(error)) {
      // Without hard links the original is renamed aside, and the name is free until then.
      error = board_.RenameNoReplace(named, record.kept);
    }
    if (error != 0) return error;
  }
  return 0;
}

FileFailure UnitEngine::Commit(const std::vector<std::filesystem::path>& gone) noexcept {
  auto failed = [this](int error, UnitStep step) {
    journal_->Abandon();
    End();
    return FileFailure{DosErrorFromErrno(error), step.running()};
  };
  if (!journal_ || !journal_->made()) {
    End();
    return {};
  }
  gone_.clear();
  for (const std::filesystem::path& name : gone) gone_.push_back(name.string());
  // A unit meant to change nothing that changed no byte is put back whole, so the files it wrote
  // again keep their originals' inodes and times: an undo of an earlier entry still finds them as
  // that entry left them.
  if (bounds_.on() && note_.when_changed_only && ChangedNoByte()) return RollBack();
  // The history entry and the commit record, in one write: the entry is part of the unit, and a
  // unit whose entry cannot be told is put back as one whose commit record cannot be written.
  std::vector<JournalRecord> closing;
  if (int error = EntryRecords(&closing)) {
    return FileFailure{DosErrorFromErrno(error), Place(part::kJournal, step::kWrite)};
  }
  for (const std::string& name : gone_) {
    closing.push_back(JournalRecord{JournalRecord::Kind::kGone, name, ""});
  }
  closing.push_back(JournalRecord{JournalRecord::Kind::kCommitted, "", ""});
  if (int error = journal_->Append(closing)) {
    // The unit stays open, uncommitted, for RollBack to put back.
    return FileFailure{DosErrorFromErrno(error), Place(part::kJournal, step::kWrite)};
  }
  records_.insert(records_.end(), closing.begin(), closing.end());
  state_ = UnitState::kCommitted;
  if (const JournalRecord* entry = EntryRecord(closing); entry != nullptr && IsUnkeptEntry(*entry))
    unkept_ = *entry;
  const int history = history_.is_open() ? history_.fd() : -1;
  if (PlaybackFailure failure = PlayBack(board_, records_, history); failure.error != 0) {
    return failed(failure.error, failure.step);
  }
  const std::filesystem::path journal = journal_->path();
  journal_->Abandon();
  if (int error = EndJournal(board_, journal, records_, history)) {
    return failed(error, unit_step::kRemoveJournal);
  }
  End();
  return {};
}

FileFailure UnitEngine::RollBack() noexcept {
  if (!journal_) return {};
  auto failed = [this](int error, UnitStep step) {
    journal_->Abandon();
    End();
    return FileFailure{DosErrorFromErrno(error), step.running()};
  };
  if (state_ == UnitState::kCommitted) {
    // The commit record stands: the next start removes what is left.
    journal_->Abandon();
    End();
    return {};
  }
  const int history = history_.is_open() ? history_.fd() : -1;
  if (PlaybackFailure failure = PlayBack(board_, records_, history); failure.error != 0) {
    return failed(failure.error, failure.step);
  }
  if (int error = journal_->Remove()) return failed(error, unit_step::kRemoveJournal);
  End();
  return {};
}

}  // namespace kesmor
