// Undo's target found and checked against the board, then taken back, an entry a unit.
#include "board/undo.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <utility>

#include "base/board_names.h"
#include "base/printable_name.h"
#include "base/program_end.h"
#include "board/board_scan.h"
#include "board/history_entries.h"

namespace kesmor {
namespace {

UndoTarget Refuse(std::string line) { return {std::move(line), {}, {}}; }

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
  return Refuse("entry " + std::to_string(entry.name.number) + " (" + EntryCommandText(entry) +
                ") " + UnkeptText(entry.entry.size, entry.entry.bound) + ": nothing undone");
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
           " keeps (" + ShownHistoryPath(board, file) + "): nothing undone";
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
         ShownHistoryPath(board, file) + ") is not as it was kept: " + why + ": nothing undone";
}

// Whether the entry's unit's files are still as it left them, and its originals as it kept them.
UndoTarget CheckTarget(const BoardDirectory& board, int history, const HistoryEntry& entry) {
  if (std::optional<UndoTarget> unkept = UnkeptRefusal(entry)) return std::move(*unkept);
  FileSystem& files = board.files();
  const std::string told =
      "entry " + std::to_string(entry.name.number) + " (" + EntryCommandText(entry) + ")";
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
  return {"", entry, {}};
}

}  // namespace

UndoTarget FindUndoTarget(const BoardDirectory& board, std::uint64_t wanted) {
  FileSystem& files = board.files();
  int fd = -1;
  const int opened = OpenHistory(files, board.handle(), board.operators(), false, &fd);
  if (opened == ENOENT) return Refuse("the board has no history: nothing to undo");
  if (opened != 0) {
    return Refuse("the history directory " + ShownHistoryPath(board) +
                  " is not the program's own: nothing undone");
  }
  const OpenFile history(files, fd);
  HistoryView view;
  if (int error = ReadHistory(files, fd, board.operators(), &view)) {
    return Refuse("cannot read the history " + ShownHistoryPath(board) + ": " +
                  std::strerror(error) + ": nothing undone");
  }
  auto refused = [&view](std::uint64_t n) -> const HistoryView::Refused* {
    for (const HistoryView::Refused& each : view.refused) {
      if (each.name.number == n) return &each;
    }
    return nullptr;
  };
  auto untrusted = [&board](const HistoryView::Refused& each) {
    return Refuse("history entry " + std::to_string(each.name.number) + " (" +
                  ShownHistoryPath(board, each.name.file) + ") " + EntryTrustText(each.trust) +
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
    return {"", *head, std::move(menus)};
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

UndoEnd Undo(const BoardDirectory& board, BoardWork& work, std::uint64_t wanted,
             const std::string& what, const std::function<int()>& ending_signal) {
  UndoEnd end;
  auto refused = [&end](std::string refusal) {
    end.outcome = UndoEnd::Outcome::kRefused;
    end.refusal = std::move(refusal);
    return std::move(end);
  };
  if (!work.history().on()) {
    return refused(std::string("the history is off (") + kHistoryVariable +
                   "=0): undo needs it on: nothing undone");
  }
  UndoTarget target = FindUndoTarget(board, wanted);
  if (target.refused()) return refused(std::move(target.refusal));
  std::vector<std::uint64_t> turns = target.first;
  if (!turns.empty()) turns.push_back(target.entry.name.number);
  for (std::size_t i = 0; i < std::max<std::size_t>(turns.size(), 1); ++i) {
    if (!turns.empty()) target = FindUndoTarget(board, turns[i]);
    if (target.refused()) return refused(std::move(target.refusal));
    if (i == 0) {
      if (const int signal = ending_signal()) {
        end.outcome = UndoEnd::Outcome::kStopped;
        end.signal = signal;
        return end;
      }
    }
    if (TakeBack(work, target.entry, what) != 0) {
      end.outcome = UndoEnd::Outcome::kFailed;
      return end;
    }
    end.undone.push_back(std::move(target.entry));
  }
  return end;
}

}  // namespace kesmor
