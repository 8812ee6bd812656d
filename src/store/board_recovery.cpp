#include "store/board_recovery.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <system_error>
#include <vector>

#include "base/printable_name.h"
#include "store/hidden_names.h"
#include "store/unit_journal.h"

namespace kesmor {
namespace {

struct Journal {
  std::filesystem::path path;
  std::vector<JournalRecord> records;
};

[[noreturn]] void Fail(int error, FailurePlace place, const std::filesystem::path& file) {
  throw ProgramEnd{DosErrorFromErrno(error), RecoveryReport(DosErrorFromErrno(error), place, file)};
}

// The type of the entry under the name, never following a symlink; nullopt when there is none.
std::optional<mode_t> EntryType(const std::filesystem::path& path) {
  struct stat info;
  if (::lstat(path.c_str(), &info) != 0) return std::nullopt;
  return info.st_mode & S_IFMT;
}

// The whole of a regular file; the errno value of the failure otherwise.
int ReadWhole(const std::filesystem::path& path, std::string* bytes) {
  int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno;
  struct stat info;
  int error = 0;
  if (::fstat(fd, &info) != 0) error = errno;
  if (error == 0 && !S_ISREG(info.st_mode)) error = EACCES;
  char buffer[4096];
  while (error == 0) {
    ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) error = errno;
    if (got <= 0) break;
    bytes->append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return error;
}

// The program's hidden entries of the board directory, sorted by name.
std::vector<std::pair<std::string, HiddenEntry>> HiddenEntries(const BoardDirectory& board) {
  std::vector<std::pair<std::string, HiddenEntry>> entries;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(board.root(), ec)) {
    const std::string name = entry.path().filename().string();
    if (std::optional<HiddenEntry> hidden = ParseHiddenName(name)) {
      entries.emplace_back(name, *hidden);
    }
  }
  if (ec) Fail(ec.value(), Place(part::kRecovery, step::kOpen), board.root());
  std::sort(entries.begin(), entries.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  return entries;
}

void Remove(FileSystem& files, const std::filesystem::path& path, FailurePlace place,
            const std::filesystem::path& journal) {
  const int error = files.Unlink(path);
  if (error != 0 && error != ENOENT) Fail(error, place, journal);
}

// Puts the original kept for a record back under its name; nothing when it never left it.
void PutBack(FileSystem& files, const std::filesystem::path& root, const JournalRecord& record,
             FailurePlace place, const std::filesystem::path& journal) {
  const std::filesystem::path kept = root / record.kept;
  if (!EntryType(kept)) return;
  if (int error = files.Rename(kept, root / record.name)) Fail(error, place, journal);
}

void Finish(const BoardDirectory& board, const Journal& journal) {
  FileSystem& files = board.files();
  const bool committed =
      std::any_of(journal.records.begin(), journal.records.end(),
                  [](const JournalRecord& r) { return r.kind == JournalRecord::Kind::kCommitted; });
  if (committed) {
    for (const JournalRecord& record : journal.records) {
      if (record.kind == JournalRecord::Kind::kKept) {
        Remove(files, board.root() / record.kept, Place(part::kRecovery, step::kDelete | 1),
               journal.path);
      } else if (record.kind == JournalRecord::Kind::kSetAside) {
        PutBack(files, board.root(), record, Place(part::kRecovery, step::kRename | 2),
                journal.path);
      }
    }
  } else {
    for (auto it = journal.records.rbegin(); it != journal.records.rend(); ++it) {
      if (it->kind == JournalRecord::Kind::kNew) {
        Remove(files, board.root() / it->name, Place(part::kRecovery, step::kDelete | 3),
               journal.path);
      } else if (it->kind != JournalRecord::Kind::kCommitted) {
        PutBack(files, board.root(), *it, Place(part::kRecovery, step::kRename), journal.path);
      }
    }
  }
  if (int error = files.SyncDirectory(board.root()))
    Fail(error, Place(part::kRecovery, step::kSync), journal.path);
  Remove(files, journal.path, Place(part::kRecovery, step::kDelete | 2), journal.path);
}

}  // namespace

std::string RecoveryReport(int error, FailurePlace place, const std::filesystem::path& file) {
  return RuntimeErrorReport(error, place) + "Unfinished work on the board: see " +
         PrintableName(file.string()) + "\r\n";
}

void RecoverBoard(const BoardDirectory& board) {
  FileSystem& files = board.files();
  // Every journal is read before anything changes: one that cannot be read stops it all.
  std::vector<Journal> journals;
  for (const auto& [name, hidden] : HiddenEntries(board)) {
    if (hidden.kind != HiddenKind::kJournal) continue;
    const std::filesystem::path path = board.root() / name;
    if (EntryType(path) != S_IFREG) continue;  // not one the program wrote: removed below
    std::string bytes;
    if (int error = ReadWhole(path, &bytes)) Fail(error, Place(part::kRecovery, step::kRead), path);
    std::optional<std::vector<JournalRecord>> records = ParseJournal(bytes);
    if (!records) Fail(EIO, Place(part::kRecovery, step::kRead | 1), path);
    journals.push_back({path, std::move(*records)});
  }
  for (const Journal& journal : journals) Finish(board, journal);

  bool changed = false;
  for (const auto& [name, hidden] : HiddenEntries(board)) {
    const std::filesystem::path path = board.root() / name;
    const std::optional<mode_t> type = EntryType(path);
    if (!type || *type == S_IFDIR) continue;
    const std::filesystem::path original = board.root() / hidden.original;
    if (hidden.kind == HiddenKind::kKept && *type == S_IFREG && !EntryType(original) &&
        board.Contains(original)) {
      if (int error = files.Rename(path, original))
        Fail(error, Place(part::kRecovery, step::kRename | 1), path);
    } else {
      Remove(files, path, Place(part::kRecovery, step::kDelete | 4), path);
    }
    changed = true;
  }
  if (changed) {
    if (int error = files.SyncDirectory(board.root()))
      Fail(error, Place(part::kRecovery, step::kSync | 1), board.root());
  }
}

}  // namespace kesmor
