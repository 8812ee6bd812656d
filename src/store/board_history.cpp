// The board's history directory: its names, its bounds kept, its entries read and trusted.
#include "store/board_history.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <map>

#include "base/board_names.h"
#include "base/printable_name.h"
#include "store/unit_engine.h"

namespace kesmor {
namespace {

constexpr std::string_view kEntryPrefix = "entry-";

// A number as the program writes it: digits from 1, no leading zero, at most 19 of them (every
// such number fits in 64 bits).
std::optional<std::uint64_t> Number(std::string_view text) {
  if (text.empty() || text.size() > 19 || text[0] == '0') return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// The same, 0 allowed (an entry's bytes).
std::optional<std::uint64_t> Count(std::string_view text) {
  // Only the single digit passes here; "00" and "07" go on to Number, which refuses them for their
  // leading zero.
  if (text == "0") return 0;
  return Number(text);
}

// Originals of one unit share its number, so the file name breaks the tie and the order does not
// depend on how the directory was listed.
bool ByNumber(const HistoryName& a, const HistoryName& b) {
  return a.number != b.number ? a.number < b.number : a.file < b.file;
}

// Gives the history directory open at `history` and the manifests of this user's entries in it
// to the board's operators (BoardOperators::Share), so that they may read them; the originals
// keep the modes they were kept with, which an undo checks. A failure leaves a file as it is, for
// `check` to tell.
void ShareHistory(FileSystem& files, int history, const BoardOperators& operators) {
  operators.Share(files, history);
  std::vector<std::string> names;
  if (files.ListDirectory(history, "", &names) != 0) return;
  for (const std::string& name : names) {
    const std::optional<HistoryName> parsed = ParseHistoryName(name);
    if (!parsed || parsed->kind != HistoryName::Kind::kEntry) continue;
    // A device is not even opened.
    FileStatus entry;
    if (files.StatEntry(history, name, &entry) != 0 || !entry.regular()) continue;
    int fd = -1;
    if (files.OpenRead(history, name, /*follow_links=*/false, &fd) != 0) continue;
    const OpenFile file(files, fd);
    FileStatus status;
    if (files.StatOpen(fd, &status) == 0 && status.regular() && status.owner == ::geteuid()) {
      operators.Share(files, fd);
    }
  }
}

}  // namespace

bool IsUnkeptEntry(const JournalRecord& entry) {
  return entry.kind == JournalRecord::Kind::kEntry && entry.size != 0;
}

std::string SizeText(std::uint64_t bytes) {
  if (bytes < 1024) return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
  static constexpr const char* kUnits[] = {"KiB", "MiB", "GiB", "TiB", "PiB", "EiB"};
  std::size_t unit = 0;
  std::uint64_t scale = 1024;
  while (unit + 1 < std::size(kUnits) && bytes / scale >= 1024) {
    scale *= 1024;
    ++unit;
  }
  // One decimal, cut rather than rounded up, so that a size just over a bound never reads as
  // the bound itself; none when it is whole.
  const std::uint64_t whole = bytes / scale;
  const std::uint64_t rest = bytes % scale;
  std::string text = std::to_string(whole);
  if (rest != 0) text += "." + std::to_string(rest * 10 / scale);
  return text + " " + kUnits[unit];
}

std::string UnkeptText(std::uint64_t bytes, std::uint64_t bound) {
  std::string over = SizeText(bytes);
  const std::string limit = SizeText(bound);
  // Both read the same, a tenth of a unit apart at most, when the bytes are only a little over:
  // then the bytes are told whole.
  std::string bare = over;
  if (const std::size_t tenth = bare.find(".0 "); tenth != std::string::npos) bare.erase(tenth, 2);
  if (bare == limit) over = std::to_string(bytes) + " bytes";
  return "cannot be undone: its " + over + " are over the history's " + limit;
}

std::string HistoryEntryFileName(std::uint64_t number, std::uint64_t bytes) {
  return std::string(kEntryPrefix) + std::to_string(number) + "-" + std::to_string(bytes);
}

std::string HistoryOriginalFileName(std::uint64_t number, std::string_view name) {
  return std::to_string(number) + "-" + std::string(name);
}

// The inverse of the two functions above: "entry-7-4096" gives number 7 and 4096 bytes. An
// original is split at its first dash, so later dashes belong to the board name. The result holds
// its own copies of the text and does not depend on `file` staying alive.
std::optional<HistoryName> ParseHistoryName(std::string_view file) {
  HistoryName parsed;
  parsed.file = std::string(file);
  if (file.starts_with(kEntryPrefix)) {
    const std::string_view rest = file.substr(kEntryPrefix.size());
    const std::size_t dash = rest.find('-');
    if (dash == std::string_view::npos) return std::nullopt;
    const std::optional<std::uint64_t> number = Number(rest.substr(0, dash));
    const std::optional<std::uint64_t> bytes = Count(rest.substr(dash + 1));
    if (!number || !bytes) return std::nullopt;
    parsed.kind = HistoryName::Kind::kEntry;
    parsed.number = *number;
    parsed.bytes = *bytes;
    return parsed;
  }
  const std::size_t dash = file.find('-');
  if (dash == std::string_view::npos) return std::nullopt;
  const std::optional<std::uint64_t> number = Number(file.substr(0, dash));
  const std::string_view name = file.substr(dash + 1);
  if (!number || !IsBoardFileName(name)) return std::nullopt;
  parsed.kind = HistoryName::Kind::kOriginal;
  parsed.number = *number;
  parsed.name = std::string(name);
  return parsed;
}

int OpenHistory(FileSystem& files, int board, const BoardOperators& operators, bool make, int* fd) {
  *fd = -1;
  int error = files.OpenDirectory(board, kHistoryDirectoryName, false, fd);
  if (error == ENOENT && make) {
    error = files.MakeDirectory(board, kHistoryDirectoryName, operators.shared() ? 0770 : 0700);
    // Made by another run just now: opened as any other.
    if (error == 0 || error == EEXIST)
      error = files.OpenDirectory(board, kHistoryDirectoryName, false, fd);
  }
  // A symlink under the name: not the program's directory.
  if (error == ELOOP || error == ENOTDIR) return EACCES;
  if (error != 0) return error;
  FileStatus status;
  error = files.StatOpen(*fd, &status);
  if (error == 0 && (!status.directory() || !operators.Trusts(status))) error = EACCES;
  // Another file system mounted there is no directory the program made: nothing could be moved
  // into it by rename.
  FileStatus board_status;
  if (error == 0) error = files.StatOpen(board, &board_status);
  if (error == 0 && board_status.device != status.device) error = EACCES;
  // On a board its operators share, the directory is theirs to write, whoever made it: this
  // user's own, made before the board was shared, is opened up to them with what it holds by the
  // next unit (`make`: a look at the history changes nothing).
  if (error == 0 && make && operators.shared() && status.owner == ::geteuid() &&
      (status.mode & (S_ISGID | S_IRWXG)) != (S_ISGID | S_IRWXG)) {
    ShareHistory(files, *fd, operators);
  }
  if (error != 0) {
    files.Close(*fd);
    *fd = -1;
  }
  return error;
}

bool HistoryListing::HasEntry(std::uint64_t n) const {
  return std::any_of(entries.begin(), entries.end(),
                     [n](const HistoryName& entry) { return entry.number == n; });
}

int ListHistory(FileSystem& files, int history, HistoryListing* listing) {
  *listing = HistoryListing{};
  std::vector<std::string> names;
  if (int error = files.ListDirectory(history, "", &names)) return error;
  std::uint64_t highest = 0;
  for (std::string& file : names) {
    std::optional<HistoryName> name = ParseHistoryName(file);
    if (!name) {
      listing->others.push_back(std::move(file));
      continue;
    }
    highest = std::max(highest, name->number);
    (name->kind == HistoryName::Kind::kEntry ? listing->entries : listing->originals)
        .push_back(std::move(*name));
  }
  std::sort(listing->entries.begin(), listing->entries.end(), ByNumber);
  std::sort(listing->originals.begin(), listing->originals.end(), ByNumber);
  std::sort(listing->others.begin(), listing->others.end());
  // Past the last number a name can carry, no entry can be added: the history is as full.
  listing->next = highest < kLastHistoryNumber ? highest + 1 : 0;
  return 0;
}

EntryTrust ReadHistoryEntry(FileSystem& files, int history, const BoardOperators& operators,
                            const HistoryName& name, HistoryEntry* entry, int* error) {
  *entry = HistoryEntry{};
  *error = 0;
  entry->name = name;
  FileStatus status;
  std::string bytes;
  const int read = ReadJournal(files, history, name.file, &status, &bytes);
  if (read == ELOOP || read == EACCES) return EntryTrust::kNotOurs;
  if (read == EFBIG) return EntryTrust::kTooLarge;
  if (read != 0) {
    *error = read;
    return EntryTrust::kUnreadable;
  }
  if (!operators.Trusts(status) || status.links != 1) return EntryTrust::kNotOurs;
  const std::optional<std::vector<JournalRecord>> records = ParseJournal(bytes);
  if (!records || records->empty() || records->back().kind != JournalRecord::Kind::kCommitted) {
    return EntryTrust::kOutOfShape;
  }
  int entries = 0;
  for (const JournalRecord& record : *records) {
    using Kind = JournalRecord::Kind;
    switch (record.kind) {
      case Kind::kEntry:
        ++entries;
        entry->entry = record;
        continue;
      case Kind::kCommitted:
      case Kind::kDrop:
      case Kind::kKeptToReturn:
        continue;
      case Kind::kKept:
        if (!IsBoardFileName(record.name) || !IsKeptNameOf(record.kept, record.name)) {
          return EntryTrust::kOutOfShape;
        }
        entry->kept.push_back(record);
        continue;
      case Kind::kNew:
      case Kind::kLeft:
      case Kind::kRestored:
      case Kind::kGone:
        if (!IsBoardFileName(record.name)) return EntryTrust::kOutOfShape;
        if (record.kind == Kind::kNew) entry->made.push_back(record);
        if (record.kind == Kind::kLeft) entry->left.push_back(record);
        continue;
    }
  }
  if (entries != 1 || entry->entry.number != name.number || entry->entry.bytes != name.bytes ||
      entry->entry.undoes >= name.number) {
    return EntryTrust::kOutOfShape;
  }
  // A marker keeps none of its unit's originals: there is nothing to look for in the history.
  if (IsUnkeptEntry(entry->entry)) entry->kept.clear();
  // Every original the unit replaced or removed has what it left under its name; a name it made
  // has one unless it removed it again.
  auto has_left = [&](const JournalRecord& changed) {
    return std::any_of(entry->left.begin(), entry->left.end(),
                       [&](const JournalRecord& left) { return left.name == changed.name; });
  };
  if (!std::all_of(entry->kept.begin(), entry->kept.end(), has_left)) {
    return EntryTrust::kOutOfShape;
  }
  return EntryTrust::kTrusted;
}

bool HoldsOriginal(FileSystem& files, int history, const HistoryEntry& entry,
                   const JournalRecord& kept) {
  FileStatus status;
  const int error =
      files.StatEntry(history, HistoryOriginalFileName(entry.name.number, kept.name), &status);
  constexpr mode_t kOthersWrite = S_IWGRP | S_IWOTH;
  // Only write bits the original lacked count against it: one kept as 0664 may still be 0664, but
  // 0666 is refused for the added write bit for others. A symlink is exempt, its permission bits
  // not governing access. A missing original gives an error and so false.
  return error == 0 && status.owner == kept.owner &&
         (status.mode & S_IFMT) == (kept.mode & S_IFMT) &&
         (status.link() || (status.mode & kOthersWrite & ~kept.mode) == 0);
}

// The pointer leads into `entries` and is good only while that vector is unchanged.
const HistoryEntry* HistoryView::Find(std::uint64_t n) const {
  for (const HistoryEntry& entry : entries) {
    if (entry.name.number == n) return &entry;
  }
  return nullptr;
}

std::uint64_t HistoryView::UndoneBy(std::uint64_t n) const {
  // From the newest down: an undo stands unless a newer standing entry undid it in turn.
  std::map<std::uint64_t, std::uint64_t> undone_by;
  for (auto each = entries.rbegin(); each != entries.rend(); ++each) {
    const std::uint64_t number = each->name.number;
    // An entry can undo only a lower number, so nothing from n down can have undone n. Stopping
    // here relies on `entries` being in ascending order.
    if (number <= n) break;
    const std::uint64_t target = each->entry.undoes;
    // If 2 undoes 1 and 3 undoes 2, then 3 is seen first and marks 2 undone; 2 is then skipped and
    // 1 counts as standing. UndoneBy(1) is 0 and UndoneBy(2) is 3.
    if (target == 0 || undone_by.count(number) != 0) continue;
    if (undone_by.count(target) == 0) undone_by[target] = number;
  }
  const auto found = undone_by.find(n);
  return found == undone_by.end() ? 0 : found->second;
}

// With 2 undoing 1 and 3 undoing 2, entry 2 turns the sense once and gives true, while entry 3
// turns it twice and gives false.
bool HistoryView::TakesBack(std::uint64_t n) const {
  bool takes_back = false;
  // Along the chain of undos: each turns the sense. An entry gone from the history ends the chain
  // as a unit that did something.
  for (const HistoryEntry* entry = Find(n); entry != nullptr && entry->entry.undoes != 0;
       entry = Find(entry->entry.undoes)) {
    takes_back = !takes_back;
  }
  return takes_back;
}

int ReadHistory(FileSystem& files, int history, const BoardOperators& operators,
                HistoryView* view) {
  *view = HistoryView{};
  HistoryListing listing;
  if (int error = ListHistory(files, history, &listing)) return error;
  for (const HistoryName& name : listing.entries) {
    HistoryEntry entry;
    int error = 0;
    const EntryTrust trust = ReadHistoryEntry(files, history, operators, name, &entry, &error);
    // Dropped by a unit committed since the listing: no longer in the history.
    if (trust == EntryTrust::kUnreadable && error == ENOENT) continue;
    if (trust == EntryTrust::kUnreadable) return error;
    if (trust == EntryTrust::kTrusted) {
      view->entries.push_back(std::move(entry));
    } else {
      view->refused.push_back({name, trust});
    }
  }
  return 0;
}

}  // namespace kesmor
