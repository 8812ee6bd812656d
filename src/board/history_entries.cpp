// A listed history entry read while units come and go, and the texts that tell of entries.
#include "board/history_entries.h"

#include <cerrno>
#include <optional>
#include <vector>

#include "base/printable_name.h"
#include "store/hidden_names.h"

namespace kesmor {
namespace {

// True when the history's entry `name` is a second name of a journal in the board.
bool ArrivingEntry(const BoardDirectory& board, int history, const HistoryName& name) {
  FileSystem& files = board.files();
  FileStatus entry;
  if (files.StatEntry(history, name.file, &entry) != 0 || !entry.regular() || entry.links != 2) {
    return false;
  }
  std::vector<std::string> names;
  if (files.ListDirectory(board.handle(), "", &names) != 0) return false;
  for (const std::string& each : names) {
    const std::optional<HiddenEntry> hidden = ParseHiddenName(each);
    if (!hidden || hidden->kind != HiddenKind::kJournal) continue;
    FileStatus journal;
    if (files.StatEntry(board.handle(), each, &journal) == 0 && journal.SameFileAs(entry)) {
      return true;
    }
  }
  return false;
}

}  // namespace

bool ReadListedEntry(const BoardDirectory& board, int history, const HistoryName& name,
                     HistoryEntry* entry, EntryTrust* trust, int* error) {
  FileSystem& files = board.files();
  *trust = ReadHistoryEntry(files, history, board.operators(), name, entry, error);
  if (*trust == EntryTrust::kUnreadable && *error == ENOENT) return false;
  if (*trust != EntryTrust::kNotOurs) return true;
  if (ArrivingEntry(board, history, name)) return false;
  // Its journal's name gone from the board since the entry was read: the entry has arrived.
  *trust = ReadHistoryEntry(files, history, board.operators(), name, entry, error);
  return !(*trust == EntryTrust::kUnreadable && *error == ENOENT);
}

std::string EntryTrustText(EntryTrust trust) {
  switch (trust) {
    case EntryTrust::kTrusted:
      break;
    case EntryTrust::kNotOurs:
      return "is not the program's own (its owner, links or mode)";
    case EntryTrust::kTooLarge:
      return "is larger than any entry the program writes";
    case EntryTrust::kOutOfShape:
      return "does not hold together (its header, checksums or names)";
    case EntryTrust::kUnreadable:
      return "cannot be read";
  }
  return "";
}

std::string EntryCommandText(const HistoryEntry& entry) {
  return entry.entry.text.empty() ? std::string("(not told)") : PrintableName(entry.entry.text);
}

std::string ShownHistoryPath(const BoardDirectory& board, const std::string& file) {
  std::filesystem::path path = board.shown_path() / kHistoryDirectoryName;
  if (!file.empty()) path /= file;
  return PrintableName(path.string());
}

}  // namespace kesmor
