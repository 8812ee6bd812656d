#include "cli/board_history_command.h"

#include <time.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

#include "base/board_names.h"
#include "base/printable_name.h"
#include "base/program_end.h"
#include "cli/board_scan.h"
#include "cli/history_bulletins.h"
#include "cli/subcommand_output.h"
#include "store/hidden_names.h"

namespace kesmor {
namespace {

using Bulletins = std::vector<BulletinBefore>;

std::string TimeText(std::int64_t seconds, bool utc) {
  const time_t at = static_cast<time_t>(seconds);
  tm parts{};
  if ((utc ? ::gmtime_r(&at, &parts) : ::localtime_r(&at, &parts)) == nullptr) {
    return std::to_string(seconds);
  }
  char text[32];
  const std::size_t length =
      std::strftime(text, sizeof text, utc ? "%Y-%m-%dT%H:%M:%SZ" : "%Y-%m-%d %H:%M:%S", &parts);
  return std::string(text, length);
}

std::vector<int> Slots(std::uint32_t bits) {
  std::vector<int> slots;
  for (int n = 1; n <= kSlotCount; ++n) {
    if ((bits >> (n - 1) & 1U) != 0) slots.push_back(n);
  }
  return slots;
}

// The names the entry's unit changed, in the order it changed them.
std::vector<std::string> Names(const HistoryEntry& entry) {
  std::vector<std::string> names;
  for (const JournalRecord& left : entry.left) names.push_back(left.name);
  return names;
}

std::string TrustText(EntryTrust trust) {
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

std::string WhatText(const HistoryEntry& entry) {
  return entry.entry.text.empty() ? std::string("(not told)") : PrintableName(entry.entry.text);
}

std::string HistoryPath(const BoardDirectory& board, const std::string& file = {}) {
  std::filesystem::path path = board.shown_path() / kHistoryDirectoryName;
  if (!file.empty()) path /= file;
  return PrintableName(path.string());
}

// What the listing adds for a marker: why its unit cannot be undone.
std::string UnkeptNote(const HistoryEntry& entry) {
  if (!IsUnkeptEntry(entry.entry)) return "";
  return "  " + UnkeptText(entry.entry.size, entry.entry.bound);
}

std::string UnkeptJson(const HistoryEntry& entry) {
  if (!IsUnkeptEntry(entry.entry)) return "";
  return ",\"unkept\":{\"bytes\":" + std::to_string(entry.entry.size) +
         ",\"bound\":" + std::to_string(entry.entry.bound) + "}";
}

// The slots an entry touched as the listing names them: each with its bulletin's description
// before the command ("4 \"Local events\"", "3 free"), or the numbers alone where the entry keeps
// no table to tell them by.
std::string SlotsText(const HistoryEntry& entry, const std::optional<Bulletins>& before,
                      Charset charset) {
  std::string slots;
  if (before) {
    for (const BulletinBefore& bulletin : *before) {
      slots += (slots.empty() ? "" : ", ") + std::to_string(bulletin.slot) +
               (bulletin.free ? std::string(" free")
                              : " \"" + ShownText(bulletin.description, charset) + "\"");
    }
  } else {
    for (int slot : Slots(entry.entry.slots))
      slots += (slots.empty() ? "" : ",") + std::to_string(slot);
  }
  return slots.empty() ? "-" : slots;
}

std::string BulletinsJson(const std::optional<Bulletins>& before) {
  if (!before) return "null";
  std::string json;
  for (const BulletinBefore& bulletin : *before) {
    json += std::string(json.empty() ? "" : ",") + "{\"slot\":" + std::to_string(bulletin.slot) +
            ",\"free\":" + (bulletin.free ? "true" : "false") + ",\"description\":" +
            (bulletin.free ? std::string("null")
                           : JsonString(ShownText(bulletin.description, Charset::kUtf8))) +
            "}";
  }
  return "[" + json + "]";
}

// One entry as a line of the listing.
std::string EntryLine(const HistoryView& view, const HistoryEntry& entry,
                      const std::optional<Bulletins>& before, Charset charset) {
  const std::uint64_t n = entry.name.number;
  std::string line = std::to_string(n) + "  " + TimeText(entry.entry.time, false) + "  " +
                     PrintableUserName(entry.entry.owner) + "  " + WhatText(entry) + "  slots " +
                     SlotsText(entry, before, charset) + "  " + std::to_string(entry.entry.bytes) +
                     " bytes";
  if (entry.entry.undoes != 0) line += "  undoes " + std::to_string(entry.entry.undoes);
  if (const std::uint64_t by = view.UndoneBy(n)) line += "  undone by " + std::to_string(by);
  return line + UnkeptNote(entry) + "\n";
}

std::string EntryJson(const HistoryView& view, const HistoryEntry& entry,
                      const std::optional<Bulletins>& before) {
  const std::uint64_t n = entry.name.number;
  std::string slots;
  for (int slot : Slots(entry.entry.slots))
    slots += (slots.empty() ? "" : ",") + std::to_string(slot);
  std::string names;
  for (const std::string& name : Names(entry)) {
    names += (names.empty() ? "" : ",") + JsonString(PrintableName(name, true));
  }
  const std::uint64_t by = view.UndoneBy(n);
  return "{\"number\":" + std::to_string(n) + ",\"trusted\":true,\"time\":\"" +
         TimeText(entry.entry.time, true) +
         "\",\"user\":" + JsonString(PrintableName(PrintableUserName(entry.entry.owner), true)) +
         ",\"what\":" + JsonString(PrintableName(entry.entry.text, true)) + ",\"slots\":[" + slots +
         "],\"bulletins\":" + BulletinsJson(before) + ",\"names\":[" + names +
         "],\"bytes\":" + std::to_string(entry.entry.bytes) +
         ",\"undoes\":" + (entry.entry.undoes != 0 ? std::to_string(entry.entry.undoes) : "null") +
         ",\"undone_by\":" + (by != 0 ? std::to_string(by) : "null") + UnkeptJson(entry) + "}";
}

int History(const SubcommandContext& context, bool json) {
  BoardDirectory board;
  if (int status = OpenBoard(context, &board)) return status;
  FileSystem& files = board.files();
  int fd = -1;
  const int opened = OpenHistory(files, board.handle(), board.operators(), false, &fd);
  HistoryView view;
  OpenFile history;  // open to the end: the listing reads the tables the entries keep
  if (opened == 0) {
    history = OpenFile(files, fd);
    if (int error = ReadHistory(files, fd, board.operators(), &view)) {
      Say(context, "cannot read the history " + HistoryPath(board) + ": " + std::strerror(error));
      return DosErrorFromErrno(error);
    }
    // An entry refused for a second name may be one a unit is moving in meanwhile.
    std::vector<HistoryView::Refused> refused;
    for (const HistoryView::Refused& each : view.refused) {
      if (each.trust != EntryTrust::kNotOurs) {
        refused.push_back(each);
        continue;
      }
      HistoryEntry entry;
      EntryTrust trust = each.trust;
      int error = 0;
      if (!ReadListedEntry(board, fd, each.name, &entry, &trust, &error)) continue;
      if (trust != EntryTrust::kTrusted) {
        refused.push_back({each.name, trust});
        continue;
      }
      const auto at =
          std::find_if(view.entries.begin(), view.entries.end(),
                       [&](const HistoryEntry& e) { return e.name.number > entry.name.number; });
      view.entries.insert(at, std::move(entry));
    }
    view.refused = std::move(refused);
  } else if (opened != ENOENT) {
    Say(context, "the history directory " + HistoryPath(board) +
                     " is not the program's own: " + std::strerror(opened));
    return exit_status::kRefused;
  }
  // Newest first, the entries refused among them by number.
  struct Line {
    std::uint64_t number;
    std::string text;
  };
  std::vector<Line> lines;
  const Charset charset = LocaleCharset();
  for (const HistoryEntry& entry : view.entries) {
    const std::optional<Bulletins> before =
        history.is_open() ? BulletinsBefore(board, history.fd(), view, entry) : std::nullopt;
    lines.push_back({entry.name.number, json ? EntryJson(view, entry, before)
                                             : EntryLine(view, entry, before, charset)});
  }
  for (const HistoryView::Refused& refused : view.refused) {
    const std::string number = std::to_string(refused.name.number);
    lines.push_back({refused.name.number,
                     json ? "{\"number\":" + number + ",\"trusted\":false,\"file\":" +
                                JsonString(PrintableName(refused.name.file, true)) +
                                ",\"problem\":" + JsonString(TrustText(refused.trust)) + "}"
                          : number + "  refused: " + HistoryPath(board, refused.name.file) + " " +
                                TrustText(refused.trust) + "\n"});
  }
  std::stable_sort(lines.begin(), lines.end(),
                   [](const Line& a, const Line& b) { return a.number > b.number; });
  std::string text = json ? "{\"entries\":[\n" : "";
  for (std::size_t i = 0; i < lines.size(); ++i) {
    text += lines[i].text;
    if (json) text += i + 1 < lines.size() ? ",\n" : "\n";
  }
  if (json) text += "]}\n";
  if (int error = WriteAll(context.out, text)) {
    WriteAll(context.err,
             std::string("kesmor: cannot write the history: ") + std::strerror(error) + "\n");
    return DosErrorFromErrno(error);
  }
  return exit_status::kOk;
}

}  // namespace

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

namespace {

UndoTarget Refuse(std::string line) { return {exit_status::kRefused, std::move(line), {}, {}}; }

// The newest entry that undoes entry n; 0 when none does.
std::uint64_t UndoOf(const HistoryView& view, std::uint64_t n) {
  std::uint64_t newest = 0;
  for (const HistoryEntry& each : view.entries) {
    if (each.entry.undoes == n) newest = std::max(newest, each.name.number);
  }
  return newest;
}

// The entry to undo to take back the standing command n: n itself, or where an undo of its undo
// did it again, the newest such undo, which holds the files the command's originals were.
std::uint64_t DoneAgainBy(const HistoryView& view, std::uint64_t n) {
  for (;;) {
    const std::uint64_t undo = UndoOf(view, n);
    const std::uint64_t again = undo == 0 ? 0 : UndoOf(view, undo);
    if (again == 0) return n;
    n = again;
  }
}

// An entry that changed the menu files, and KESMOR.DAT with them, and nothing else: C, the exit's
// Y, `menus`.
bool MenusOnly(const HistoryEntry& entry) {
  bool menus = false;
  for (const JournalRecord& left : entry.left) {
    const bool menu = left.name == kPlainMenuFileName || left.name == kAnsiMenuFileName;
    if (!menu && left.name != kDataFileName) return false;
    menus = menus || menu;
  }
  return menus && entry.entry.slots == 0;
}

// A marker's unit cannot be undone: its originals were never kept.
std::optional<UndoTarget> UnkeptRefusal(const HistoryEntry& entry) {
  if (!IsUnkeptEntry(entry.entry)) return std::nullopt;
  return Refuse("entry " + std::to_string(entry.name.number) + " (" + WhatText(entry) + ") " +
                UnkeptText(entry.entry.size, entry.entry.bound) + ": nothing undone");
}

// A file's permission bits as chmod takes them: "0644".
std::string ModeText(mode_t mode) {
  char text[8];
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
  return text;
}

// What changed about the file under a name since the entry's unit left `left` there; empty when
// nothing did. `error` is the look's (0 or ENOENT).
std::string ChangeOfLeft(const JournalRecord& left, int error, const FileStatus& now) {
  if (left.absent) return error == ENOENT ? "" : "a file is there, where it left none";
  if (error == ENOENT) return "it was removed";
  if (now.inode != left.inode) return "another file is under its name (a copy or a new file)";
  if (now.size != left.size) {
    return "its size (" + std::to_string(left.size) + " bytes, now " + std::to_string(now.size) +
           ")";
  }
  if (now.modified_ns != left.modified_ns) return "its content (it was written since)";
  return "";
}

// What makes the original `kept` in the history other than the entry's unit kept it (its owner,
// type or the write permission group and others have), as HoldsOriginal asks; empty when none of
// them.
std::string ChangeOfKept(const JournalRecord& kept, const FileStatus& now) {
  if ((now.mode & S_IFMT) != (kept.mode & S_IFMT)) {
    return "its type (now a " + std::string(EntryKind(now)) + ")";
  }
  if (now.owner != kept.owner) {
    return "its owner (" + PrintableUserName(kept.owner) + ", now " + PrintableUserName(now.owner) +
           ")";
  }
  if (!now.link() && (now.mode & (S_IWGRP | S_IWOTH) & ~kept.mode) != 0) {
    return "its permissions (" + ModeText(kept.mode) + ", now " + ModeText(now.mode) + ")";
  }
  return "";
}

// The refusal for a board file changed since the entry `told` names: `why` says how.
std::string ChangedLine(const BoardDirectory& board, const std::string& name,
                        const std::string& told, const std::string& why) {
  std::string line = PrintableName((board.shown_path() / name).string());
  line += " has changed since ";
  line += told;
  line += ": ";
  line += why;
  line += ": nothing undone";
  return line;
}

// The refusal for an original the history no longer holds as the entry kept it. An original kept
// as a second name of a file the unit left on the board (a swap's, a move's) is that board file:
// a change to the board file (chown, chmod) is named as that file's.
std::string KeptRefusal(const BoardDirectory& board, int history, const HistoryEntry& entry,
                        const JournalRecord& kept, const std::string& told) {
  FileSystem& files = board.files();
  const std::string file = HistoryOriginalFileName(entry.name.number, kept.name);
  FileStatus now;
  const int error = files.StatEntry(history, file, &now);
  const std::string why = error == 0 ? ChangeOfKept(kept, now) : "";
  if (why.empty()) {
    return "the history has lost the original of " + PrintableName(kept.name) + " that " + told +
           " keeps (" + HistoryPath(board, file) + "): nothing undone";
  }
  for (const JournalRecord& left : entry.left) {
    if (left.absent || left.inode != now.inode) continue;
    FileStatus there;
    if (files.StatEntry(board.handle(), left.name, &there) != 0 || !there.SameFileAs(now)) {
      continue;
    }
    return ChangedLine(board, left.name, told, why);
  }
  return "the original of " + PrintableName(kept.name) + " that " + told + " keeps (" +
         HistoryPath(board, file) + ") is not as it was kept: " + why + ": nothing undone";
}

// Whether the entry's unit's files are still as it left them, and its originals as it kept them.
UndoTarget CheckTarget(const BoardDirectory& board, int history, const HistoryEntry& entry) {
  if (std::optional<UndoTarget> unkept = UnkeptRefusal(entry)) return std::move(*unkept);
  FileSystem& files = board.files();
  const std::string told =
      "entry " + std::to_string(entry.name.number) + " (" + WhatText(entry) + ")";
  for (const JournalRecord& left : entry.left) {
    FileStatus status;
    const int error = files.StatEntry(board.handle(), left.name, &status);
    if (error != 0 && error != ENOENT) {
      return Refuse("cannot look at " + PrintableName((board.shown_path() / left.name).string()) +
                    ": " + std::strerror(error) + ": nothing undone");
    }
    if (const std::string why = ChangeOfLeft(left, error, status); !why.empty()) {
      return Refuse(ChangedLine(board, left.name, told, why));
    }
  }
  for (const JournalRecord& kept : entry.kept) {
    if (!HoldsOriginal(files, history, entry, kept)) {
      return Refuse(KeptRefusal(board, history, entry, kept, told));
    }
  }
  return {exit_status::kOk, "", entry, {}};
}

}  // namespace

int ShowHistory(const SubcommandContext& context, bool json) {
  return RunGuarded(context, [&] { return History(context, json); });
}

UndoTarget FindUndoTarget(const BoardDirectory& board, std::uint64_t wanted) {
  FileSystem& files = board.files();
  int fd = -1;
  const int opened = OpenHistory(files, board.handle(), board.operators(), false, &fd);
  if (opened == ENOENT) return Refuse("the board has no history: nothing to undo");
  if (opened != 0) {
    return Refuse("the history directory " + HistoryPath(board) +
                  " is not the program's own: nothing undone");
  }
  const OpenFile history(files, fd);
  HistoryView view;
  if (int error = ReadHistory(files, fd, board.operators(), &view)) {
    return Refuse("cannot read the history " + HistoryPath(board) + ": " + std::strerror(error) +
                  ": nothing undone");
  }
  auto refused = [&view](std::uint64_t n) -> const HistoryView::Refused* {
    for (const HistoryView::Refused& each : view.refused) {
      if (each.name.number == n) return &each;
    }
    return nullptr;
  };
  auto untrusted = [&board](const HistoryView::Refused& each) {
    return Refuse("history entry " + std::to_string(each.name.number) + " (" +
                  HistoryPath(board, each.name.file) + ") " + TrustText(each.trust) +
                  ": nothing undone");
  };
  if (wanted != 0) {
    if (const HistoryView::Refused* each = refused(wanted)) return untrusted(*each);
    const HistoryEntry* entry = view.Find(wanted);
    if (entry == nullptr) return Refuse("there is no history entry " + std::to_string(wanted));
    if (const std::uint64_t by = view.UndoneBy(wanted)) {
      return Refuse("history entry " + std::to_string(wanted) + " is undone already, by entry " +
                    std::to_string(by));
    }
    return CheckTarget(board, fd, *entry);
  }
  // From the newest down; an entry not trusted stops the search, never passed over.
  std::uint64_t highest = 0;
  for (const HistoryEntry& entry : view.entries) highest = std::max(highest, entry.name.number);
  for (const HistoryView::Refused& each : view.refused)
    highest = std::max(highest, each.name.number);
  std::vector<std::uint64_t> menus;
  for (std::uint64_t n = highest; n > 0; --n) {
    if (const HistoryView::Refused* each = refused(n)) return untrusted(*each);
    const HistoryEntry* entry = view.Find(n);
    // An undo is never a command to take back, whatever became of the entry it undid.
    if (entry == nullptr || view.UndoneBy(n) != 0 || entry->entry.undoes != 0) continue;
    if (MenusOnly(*entry)) {
      menus.push_back(n);
      continue;
    }
    const HistoryEntry* head = view.Find(DoneAgainBy(view, n));
    // A command that cannot be undone stops the undo before any menus go back.
    if (menus.empty() || IsUnkeptEntry(head->entry)) return CheckTarget(board, fd, *head);
    return {exit_status::kOk, "", *head, std::move(menus)};
  }
  if (!menus.empty()) {
    const HistoryEntry* newest = view.Find(menus.front());
    return CheckTarget(board, fd, *newest);
  }
  return Refuse("nothing to undo: every entry in the history is undone or an undo");
}

int TakeBack(BoardWork& work, const HistoryEntry& entry, std::string what) {
  const std::uint64_t n = entry.name.number;
  work.Describe(std::move(what));
  work.BeginUnit();
  work.note().undoes = n;
  work.note().slots = entry.entry.slots;
  // The bulletin files first, KESMOR.DAT last: a reader never finds a slot in use whose files are
  // still to come back.
  std::vector<JournalRecord> names = entry.left;
  std::stable_partition(names.begin(), names.end(),
                        [](const JournalRecord& left) { return left.name != kDataFileName; });
  std::vector<std::string> restore;
  std::vector<std::string> remove;
  for (const JournalRecord& left : names) {
    const bool kept = std::any_of(entry.kept.begin(), entry.kept.end(),
                                  [&left](const JournalRecord& k) { return k.name == left.name; });
    if (kept) {
      restore.push_back(left.name);
    } else if (!left.absent) {
      remove.push_back(left.name);
    }
  }
  if (int error = work.TakeBack(restore, remove, n)) {
    const FileFailure failure = work.RollBackUnit();
    CheckIo(failure.error, failure.place);
    return error;
  }
  work.CommitUnit();
  return 0;
}

std::string UndoneLine(const HistoryEntry& entry) {
  return "undid entry " + std::to_string(entry.name.number) + ": " + WhatText(entry) + "\n";
}

}  // namespace kesmor
