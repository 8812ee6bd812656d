// The board looked over for `check`: its files, its table, its menus, its journals and history.
#include "board/board_findings.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <set>
#include <string_view>
#include <utility>

#include "base/board_names.h"
#include "base/printable_name.h"
#include "base/program_end.h"
#include "board/board_scan.h"
#include "board/bulletin_table.h"
#include "board/configuration.h"
#include "board/data_file_shape.h"
#include "board/history_entries.h"
#include "board/menu_files.h"
#include "store/board_history.h"
#include "store/board_lock.h"
#include "store/dos_errors.h"
#include "store/hidden_names.h"
#include "store/unit_journal.h"

namespace kesmor {
namespace {

// A menu file's bytes as WriteMenuFiles writes its lines: each ended with CR LF.
std::string MenuBytes(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r\n";
  return bytes;
}

class Checker {
 public:
  Checker(const BoardDirectory& board, const BoardScan& scan, bool utf8)
      : board_(board), scan_(scan), utf8_(utf8) {}

  std::vector<Finding> Run() {
    const bool has_configuration = Regular(kConfigurationFileName);
    const bool has_data_file = Regular(kDataFileName);
    std::optional<Configuration> config;
    if (has_configuration) {
      try {
        config = ReadConfiguration(board_);
      } catch (const ProgramEnd& end) {
        ReportUnreadable(kConfigurationFileName, end.status);
      }
      // Settings read otherwise than the file's lines hold them judge neither the menus nor the
      // ANSI files.
      if (config && CheckConfigurationLineEnds()) config.reset();
    }
    const bool ansi_files = config && config->ansi_files;
    std::optional<BulletinTable> table;
    bool table_kept = true;
    if (has_data_file) {
      table_kept = CheckDataFileShape();
      try {
        table = ReadBulletinTable(board_);
      } catch (const ProgramEnd& end) {
        ReportUnreadable(kDataFileName, end.status);
      }
    }
    for (const std::string& name : BoardNames()) CheckEntry(name);
    if (table) {
      for (int n = 1; n <= kSlotCount; ++n) CheckSlot(*table, n, ansi_files, table_kept);
    }
    if (config && table && table_kept) CheckMenus(*config, *table);
    if (config && !ansi_files) CheckUnusedAnsiMenu();
    CheckReplaceable(table ? &*table : nullptr, ansi_files);
    CheckHiddenFiles();
    CheckLockFile();
    CheckHistory();
    return std::move(findings_);
  }

 private:
  void Report(std::string kind, std::string file, int slot, std::string text, std::string fix) {
    findings_.push_back({std::move(kind), std::move(file), slot, std::move(text), std::move(fix)});
  }

  std::string Name(std::string_view entry) const {
    return utf8_ ? PrintableName(entry, /*utf8=*/true) : PrintableName(entry);
  }

  void ReportUnreadable(const std::string& name, int status) {
    // Gone between the listing and the reading: not there.
    if (status == kDosFileNotFound) {
      ReportMissing(name);
      return;
    }
    Report("unreadable", name, 0, name + " cannot be read (error " + std::to_string(status) + ")",
           "make it readable for the user who does the board's work, by hand");
  }

  // True when the board name resolves to a regular file; a missing KESMOR.CFG or KESMOR.DAT is
  // reported here, any other kind of entry by CheckEntry.
  bool Regular(const std::string& name) {
    const std::string entry = scan_.Resolve(name);
    FileStatus status;
    if (entry.empty() || board_.files().StatEntry(board_.handle(), entry, &status) != 0) {
      ReportMissing(name);
      return false;
    }
    return status.regular();
  }

  void ReportMissing(const std::string& name) {
    Report("missing-file", name, 0, "no " + name,
           name == kDataFileName
               ? "write one by hand: twenty lines of 30 characters, 30 dots for a free slot, "
                 "each ending CR LF"
               : "write one by hand: the five lines of settings");
  }

  // Reports a line feed in one of KESMOR.CFG's five lines, which its reading takes for a byte of
  // the line: true when there is one.
  bool CheckConfigurationLineEnds() {
    const std::string entry = scan_.Resolve(kConfigurationFileName);
    FileSystem& files = board_.files();
    int fd = -1;
    if (files.OpenRead(board_.handle(), entry, /*follow_links=*/false, &fd) != 0) return false;
    std::optional<LineFeedInSettings> line_feed;
    const int error = FindLineFeedInSettings(files, fd, &line_feed);
    files.Close(fd);
    if (error != 0 || !line_feed) return false;
    const std::string line = std::to_string(line_feed->line);
    std::string text = std::string(kConfigurationFileName) + " has LF line ends, so ";
    if (!line_feed->to_the_end) {
      text += "its line " + line + " runs on over them to the next CR, as one line";
    } else if (line_feed->line == 1) {
      text += "it is read as one line";
    } else {
      text += "from line " + line + " on it is read as one line";
    }
    // The name is a spelling of KESMOR.CFG: letters and a dot, nothing a shell takes otherwise.
    Report("config-misread", Name(entry), 0, text,
           "end each of its lines with CR LF (sed -i 's/\\r*$/\\r/' " + Name(entry) +
               " in the board directory), then run kesmor check again");
    return true;
  }

  // Reports what is wrong first with KESMOR.DAT's shape, a misread byte before anything else.
  // False when a save of the table as read would lose descriptions.
  bool CheckDataFileShape() {
    const std::filesystem::path path = scan_.Resolve(kDataFileName);
    const std::string finding =
        std::string(kDataFileName) + " is not twenty lines of 30 characters, each ending CR LF: ";
    FileSystem& files = board_.files();
    // An unreadable file is reported by the table's reading.
    int fd = -1;
    if (files.OpenRead(board_.handle(), path, /*follow_links=*/false, &fd) != 0) return true;
    std::optional<Misread> misread;
    const int error = FindMisread(files, fd, &misread);
    files.Close(fd);
    if (error == 0 && misread) {
      Report("data-file-misread", Name(path.string()), 0, finding + MisreadFault(*misread),
             std::string("a save would lose descriptions, so every command that changes the "
                         "board refuses it: ") +
                 (misread->byte == '\n' ? "end each of its lines with CR LF by hand"
                                        : "remove the end-of-file byte by hand"));
      return false;
    }
    std::string bytes;
    std::uint64_t size = 0;
    if (ReadStart(files, board_.handle(), path, kDataFileBytes + 1, &bytes, &size) != 0) {
      return true;
    }
    if (std::optional<std::string> fault = DataFileFault(bytes, size)) {
      Report("data-file-shape", Name(path.string()), 0, finding + *fault,
             fault->starts_with("it ends")
                 ? "add the missing lines by hand, 30 dots for a free slot (a save would make "
                   "them slots in use without a description)"
                 : "run kesmor menus: its save writes the table in shape");
    }
    return true;
  }

  void CheckEntry(const std::string& name) {
    const std::vector<std::string>& spellings = scan_.Spellings(name);
    if (spellings.size() > 1) {
      std::string twins = "case twins:";
      for (const std::string& spelling : spellings) twins += " " + Name(spelling) + ",";
      twins.pop_back();
      Report("case-twins", name, SlotOfFileName(name), twins,
             "remove or rename all but one by hand");
    }
    const std::string entry = scan_.Resolve(name);
    FileStatus status;
    if (entry.empty() || board_.files().StatEntry(board_.handle(), entry, &status) != 0) return;
    if (!status.regular()) {
      const std::string_view kind = EntryKind(status);
      Report("not-regular", Name(entry), SlotOfFileName(name),
             Name(entry) + " is a " + std::string(kind) + ", not a regular file",
             "move it out of the board directory by hand: the board's names are regular files");
    }
  }

  // With a misread table (`table_kept` false) the slots are as the misreading gives them, and
  // the commands that would clear them refuse the board until the table is mended.
  void CheckSlot(const BulletinTable& table, int n, bool ansi_files, bool table_kept) {
    const std::string slot = "slot " + std::to_string(n);
    const std::string number = std::to_string(n);
    const std::string misread = "mend KESMOR.DAT first: the slot is as its misread lines give it";
    for (BulletinKind kind : {BulletinKind::kPlain, BulletinKind::kAnsi}) {
      const std::string name = BulletinFileName(n, kind);
      const std::string entry = scan_.Resolve(name);
      if (table.IsFree(n)) {
        if (!entry.empty()) {
          std::string text = slot + ": free, but ";
          text += Name(entry);
          text += " is there";
          std::string fix = "run kesmor delete ";
          fix += number;
          fix += ": it removes the files of a free slot";
          Report("free-slot-files", Name(entry), n, text, table_kept ? fix : misread);
        }
      } else if (entry.empty() && (kind == BulletinKind::kPlain || ansi_files)) {
        std::string fix = "run kesmor revise ";
        fix += number;
        fix += kind == BulletinKind::kPlain ? " --plain FILE" : " --ansi FILE";
        fix += " to give it one, or kesmor delete ";
        fix += number;
        std::string text = slot + ": in use, but there is no ";
        text += name;
        Report("missing-bulletin", name, n, text, table_kept ? fix : misread);
      }
    }
  }

  // Once the board has a menu, every menu `menus` writes is there and holds what `menus` would
  // write now.
  void CheckMenus(const Configuration& config, const BulletinTable& table) {
    struct Menu {
      const char* name;
      std::string bytes;
    };
    std::vector<Menu> menus{{kPlainMenuFileName, MenuBytes(PlainMenuLines(config, table))}};
    if (config.ansi_files) {
      menus.push_back({kAnsiMenuFileName, MenuBytes(AnsiMenuLines(config, table))});
    }
    if (std::none_of(menus.begin(), menus.end(),
                     [&](const Menu& menu) { return !scan_.Resolve(menu.name).empty(); })) {
      return;  // a board that never had menus
    }
    for (const Menu& menu : menus) {
      const std::string entry = scan_.Resolve(menu.name);
      if (entry.empty()) {
        Report("stale-menu", menu.name, 0,
               std::string("there is no ") + menu.name + " beside the other menu",
               "run kesmor menus");
        continue;
      }
      std::string bytes;
      std::uint64_t size = 0;
      // A menu that is not a regular file is reported as such; one that cannot be read is left.
      if (ReadStart(board_.files(), board_.handle(), entry, menu.bytes.size() + 1, &bytes, &size) !=
          0) {
        continue;
      }
      if (bytes != menu.bytes) {
        Report("stale-menu", Name(entry), 0,
               Name(entry) + " is not what the menus of today's board would be",
               "run kesmor menus");
      }
    }
  }

  void CheckUnusedAnsiMenu() {
    const std::string entry = scan_.Resolve(kAnsiMenuFileName);
    if (entry.empty()) return;
    Report("unused-ansi-menu", Name(entry), 0,
           Name(entry) + " is there, but ANSI files are off in " + kConfigurationFileName +
               ": no command keeps it up to date",
           std::string("remove it by hand, or turn ANSI files on (line 1 of ") +
               kConfigurationFileName + ") and run kesmor menus");
  }

  // The regular files that the next command would replace and could not, asked as the store
  // asks (StateOf, with the rights the board is worked with).
  void CheckReplaceable(const BulletinTable* table, bool ansi_files) {
    std::vector<std::string> names{kDataFileName, kPlainMenuFileName};
    if (ansi_files) names.emplace_back(kAnsiMenuFileName);
    if (table != nullptr) {
      for (int n = 1; n <= kSlotCount; ++n) {
        if (table->IsFree(n)) continue;
        names.push_back(BulletinFileName(n, BulletinKind::kPlain));
        if (ansi_files) names.push_back(BulletinFileName(n, BulletinKind::kAnsi));
      }
    }
    for (const std::string& name : names) {
      const std::string entry = scan_.Resolve(name);
      FileStatus status;
      if (entry.empty() || board_.files().StatEntry(board_.handle(), entry, &status) != 0 ||
          !status.regular() ||
          StateOf(board_.files(), board_.handle(), entry) != EntryState::kLeftAlone) {
        continue;
      }
      const std::string fails = ": the next command that replaces it fails";
      if ((status.mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
        Report("read-only", Name(entry), SlotOfFileName(name),
               Name(entry) + " is read-only" + fails, "make it writable (chmod u+w)");
      } else {
        const std::string user = PrintableUserName(::geteuid());
        std::string text = Name(entry);
        text += " is not writable by user ";
        text += user;
        text += ", who does the board's work";
        text += fails;
        Report("not-writable", Name(entry), SlotOfFileName(name), text,
               "give it to that user (chown " + user + ") or let that user write it, by hand");
      }
    }
  }

  void CheckHiddenFiles() {
    std::vector<std::string> journals;
    std::vector<std::string> leftovers;
    for (const std::string& entry : scan_.entries()) {
      const std::optional<HiddenEntry> hidden = ParseHiddenName(entry);
      if (!hidden) continue;
      (hidden->kind == HiddenKind::kJournal ? journals : leftovers).push_back(entry);
    }
    std::sort(journals.begin(), journals.end());
    std::sort(leftovers.begin(), leftovers.end());
    for (const std::string& entry : journals) {
      Report("journal", Name(entry), 0, "an unfinished unit's journal: " + Name(entry),
             "run kesmor recover");
    }
    for (const std::string& entry : leftovers) {
      Report("leftover", Name(entry), 0, "a file left by an unfinished unit: " + Name(entry),
             "run kesmor recover");
    }
  }

  // The lock file is the program's own, and no finding, while BoardLock would take it.
  void CheckLockFile() {
    FileStatus file;
    FileStatus board;
    if (board_.files().StatEntry(board_.handle(), kLockFileName, &file) != 0) return;
    if (board_.files().StatEntry(board_.handle(), "", &board) != 0) return;
    std::string why;
    switch (LockFileFaultOf(file, board, board_.operators())) {
      case LockFileFault::kNone:
        return;
      case LockFileFault::kNotRegular:
        why = "it is a " + std::string(EntryKind(file));
        break;
      case LockFileFault::kLinks:
        why = "it has a second name (a hard link)";
        break;
      case LockFileFault::kOwner:
        why = "it belongs to user " + PrintableUserName(file.owner) +
              ", who is not one of the board's operators";
        break;
      case LockFileFault::kOpenToOthers:
        // The next command replaces it with a fresh one before it locks the board.
        return;
    }
    Report("lock-file", kLockFileName, 0,
           std::string(kLockFileName) + " is not the program's lock file: " + why,
           "remove it by hand if you did not put it there (the program makes its own)");
  }

  // The history directory is the program's own, as OpenHistory takes it, and everything in it is
  // an entry it would act on, an original one of them keeps, or an original of no entry, which
  // the next start removes. Nothing in a directory that is not the program's is looked at.
  void CheckHistory() {
    FileSystem& files = board_.files();
    FileStatus status;
    if (files.StatEntry(board_.handle(), kHistoryDirectoryName, &status) != 0) return;
    const std::string directory = kHistoryDirectoryName;
    std::string why;
    if (!status.directory()) {
      why = "it is a " + std::string(EntryKind(status));
    } else if (!board_.operators().IsOperator(status.owner)) {
      why = "it belongs to user " + PrintableUserName(status.owner);
    } else if (!board_.operators().Trusts(status)) {
      why = "group or others may write it";
    }
    int fd = -1;
    const int opened =
        why.empty() ? OpenHistory(files, board_.handle(), board_.operators(), false, &fd) : EACCES;
    if (opened == EACCES && why.empty()) why = "it changed while it was looked at";
    if (!why.empty()) {
      Report("history-directory", directory, 0,
             directory + " is not the program's history directory: " + why,
             "remove it by hand if you did not put it there (the program makes its own)");
      return;
    }
    if (opened != 0) {
      ReportUnreadableHistory(directory, opened);
      return;
    }
    const OpenFile history(files, fd);
    HistoryListing listing;
    if (int error = ListHistory(files, fd, &listing)) {
      ReportUnreadableHistory(directory, error);
      return;
    }
    std::vector<HistoryEntry> trusted;
    bool refused = false;
    for (const HistoryName& name : listing.entries) {
      HistoryEntry entry;
      EntryTrust trust = EntryTrust::kTrusted;
      int error = 0;
      // Dropped since the listing, or a unit's journal on its way in: no entry of the history.
      if (!ReadListedEntry(board_, fd, name, &entry, &trust, &error)) continue;
      if (trust == EntryTrust::kTrusted) {
        trusted.push_back(std::move(entry));
      } else {
        ReportEntry(fd, name, trust, error);
        refused = true;
      }
    }
    for (const HistoryEntry& entry : trusted) {
      // An undo took the entry's originals back into the board, or into its own entry.
      const bool undone = std::any_of(trusted.begin(), trusted.end(), [&](const HistoryEntry& e) {
        return e.entry.undoes == entry.name.number;
      });
      if (undone) continue;
      for (const JournalRecord& kept : entry.kept) {
        if (HoldsOriginal(files, fd, entry, kept)) continue;
        const std::string n = std::to_string(entry.name.number);
        const std::string file = HistoryFile(HistoryOriginalFileName(entry.name.number, kept.name));
        std::string what = "history entry " + n;
        what += " has lost the original of " + Name(kept.name);
        what += " it keeps: " + file;
        std::string clears = "undo " + n;
        clears += " refuses until it is put back: remove entry " + n;
        clears += "'s files from the history by hand if it is not";
        Report("history-lost-original", file, SlotOfFileName(kept.name), what, clears);
      }
    }
    std::vector<std::string> unnamed;
    std::vector<std::string> others = listing.others;
    for (const HistoryName& original : listing.originals) {
      if (!listing.HasEntry(original.number)) {
        // No original is a directory, and the start removes none.
        FileStatus kind;
        if (files.StatEntry(fd, original.file, &kind) == 0 && kind.directory()) {
          others.push_back(original.file);
        } else {
          unnamed.push_back(HistoryFile(original.file));
        }
        continue;
      }
      // An original of an entry the program trusts that the entry does not keep.
      const bool kept = std::any_of(trusted.begin(), trusted.end(), [&](const HistoryEntry& e) {
        return e.name.number == original.number &&
               std::any_of(e.kept.begin(), e.kept.end(),
                           [&](const JournalRecord& k) { return k.name == original.name; });
      });
      const bool of_trusted =
          std::any_of(trusted.begin(), trusted.end(),
                      [&](const HistoryEntry& e) { return e.name.number == original.number; });
      if (of_trusted && !kept) others.push_back(original.file);
    }
    if (!unnamed.empty()) {
      std::string text = "originals in the history that no entry names:";
      for (const std::string& file : unnamed) text += " " + file + ",";
      text.pop_back();
      // The start removes them only from a history it trusts in whole (RecoverBoard).
      Report("history-unnamed", directory, 0, text,
             refused
                 ? "kesmor recover removes them once every entry in the history is one it trusts"
                 : "kesmor recover removes them");
    }
    std::sort(others.begin(), others.end());
    for (const std::string& other : others) {
      const std::string file = HistoryFile(other);
      Report("history-other", file, 0, "a file in the history that is not the program's: " + file,
             "move it out of the history by hand: the program makes no such file there");
    }
  }

  // The history's file `name` as a finding names it: its path in the board, escaped.
  std::string HistoryFile(std::string_view name) const {
    return Name(std::string(kHistoryDirectoryName) + "/" + std::string(name));
  }

  void ReportUnreadableHistory(const std::string& directory, int error) {
    Report("unreadable", directory, 0,
           directory + " cannot be read (error " + std::to_string(DosErrorFromErrno(error)) + ")",
           "make it readable for the user who does the board's work, by hand");
  }

  void ReportEntry(int history, const HistoryName& name, EntryTrust trust, int error) {
    const std::string file = HistoryFile(name.file);
    const std::string entry = "history entry " + std::to_string(name.number) + " (" + file + ")";
    std::string why;
    switch (trust) {
      case EntryTrust::kTrusted:
        return;
      case EntryTrust::kNotOurs:
        why = " is not the program's own: " + NotOursWhy(history, name.file);
        break;
      case EntryTrust::kTooLarge:
        why = " is larger than any entry the program writes";
        break;
      case EntryTrust::kOutOfShape:
        why = " does not hold together (its header, checksums or names)";
        break;
      case EntryTrust::kUnreadable:
        Report("history-entry", file, 0,
               entry + " cannot be read (error " + std::to_string(DosErrorFromErrno(error)) + ")",
               "make it readable for the user who does the board's work, by hand");
        return;
    }
    Report("history-entry", file, 0, entry + why,
           "remove it by hand if you did not put it there (a plain undo stops at it)");
  }

  // Why a history entry ReadHistoryEntry takes for another's is not the program's, as its entry
  // in the directory tells.
  std::string NotOursWhy(int history, const std::string& file) const {
    FileStatus status;
    if (board_.files().StatEntry(history, file, &status) != 0) return "it changed while read";
    if (!status.regular()) return "it is a " + std::string(EntryKind(status));
    if (!board_.operators().IsOperator(status.owner)) {
      return "it belongs to user " + PrintableUserName(status.owner);
    }
    if (status.links != 1) return "it has a second name (a hard link)";
    if (!board_.operators().Trusts(status)) return "group or others may write it";
    return "it changed while read";
  }

  const BoardDirectory& board_;
  const BoardScan& scan_;
  bool utf8_;
  std::vector<Finding> findings_;
};

// The kinds of finding a running command may make on its way and take away by its end: its
// journal and hidden files, a board name between its old file and its new one (where the file
// system cannot replace a name in one step), the slots, menus and KESMOR.CFG between their old and
// new states, and the history while originals move in or out ahead of the entry that names them.
bool ComesAndGoesWithACommand(std::string_view kind) {
  for (std::string_view transient :
       {"journal", "leftover", "missing-file", "missing-bulletin", "free-slot-files", "stale-menu",
        "unused-ansi-menu", "history-lost-original", "history-unnamed"}) {
    if (kind == transient) return true;
  }
  return false;
}

// What `recover` will act on after a stopped run: the board names its journals and kept leftovers
// touch (upper case), or `unknown` when a journal cannot be read through.
struct StoppedRun {
  bool present = false;  // a journal or a leftover is there
  bool unknown = false;
  std::set<std::string> names;

  bool Touches(std::string_view name) const { return unknown || names.count(UpperName(name)) != 0; }

  static std::string UpperName(std::string_view name) {
    std::string upper(name);
    for (char& c : upper) {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return upper;
  }
};

StoppedRun StoppedRunOf(const BoardDirectory& board, const BoardScan& scan) {
  StoppedRun run;
  FileSystem& files = board.files();
  for (const std::string& entry : scan.entries()) {
    const std::optional<HiddenEntry> hidden = ParseHiddenName(entry);
    if (!hidden) continue;
    run.present = true;
    // A kept original no journal names goes back under its name when that is free.
    if (hidden->kind == HiddenKind::kKept)
      run.names.insert(StoppedRun::UpperName(hidden->original));
    if (hidden->kind != HiddenKind::kJournal) continue;
    FileStatus status;
    std::string bytes;
    std::optional<std::vector<JournalRecord>> records;
    if (ReadJournal(files, board.handle(), entry, &status, &bytes) == 0) {
      records = ParseJournal(bytes);
    }
    if (!records) {
      run.unknown = true;
      continue;
    }
    for (const JournalRecord& record : *records) {
      if (!record.name.empty()) run.names.insert(StoppedRun::UpperName(record.name));
    }
  }
  return run;
}

bool IsRecoveryFinding(std::string_view kind) { return kind == "journal" || kind == "leftover"; }

// True when what `recover` does after the stopped run may clear the finding: it names a file the
// run touched, a slot whose files or description (KESMOR.DAT) it touched, menus whose sources it
// touched, or the history, which a stopped run's originals move into and out of.
bool RecoveryMayClear(const Finding& finding, const StoppedRun& run) {
  const std::string_view kind = finding.kind;
  if (IsRecoveryFinding(kind)) return false;
  if (kind == "history-lost-original" || kind == "history-unnamed") return true;
  if (run.unknown) return ComesAndGoesWithACommand(kind);
  if (run.Touches(finding.file)) return true;
  if (finding.slot > 0) {
    if (run.Touches(BulletinFileName(finding.slot, BulletinKind::kPlain)) ||
        run.Touches(BulletinFileName(finding.slot, BulletinKind::kAnsi))) {
      return true;
    }
    if ((kind == "missing-bulletin" || kind == "free-slot-files") && run.Touches(kDataFileName)) {
      return true;
    }
  }
  if (kind == "stale-menu" || kind == "unused-ansi-menu") {
    for (const char* source :
         {kDataFileName, kConfigurationFileName, kPlainMenuFileName, kAnsiMenuFileName}) {
      if (run.Touches(source)) return true;
    }
  }
  return false;
}

// After a stopped run (its journal or leftovers there, no program holding the board) `recover`
// comes first, and a finding it may clear offers no other fix: a file it puts back must not be
// deleted or replaced by hand first.
void PutRecoveryFirst(const BoardDirectory& board, const BoardScan& scan,
                      std::vector<Finding>* findings) {
  const StoppedRun run = StoppedRunOf(board, scan);
  if (!run.present) return;
  for (Finding& finding : *findings) {
    if (RecoveryMayClear(finding, run)) {
      finding.fix =
          "leave it to kesmor recover, which finishes or rolls back the stopped command first; "
          "then run kesmor check again";
    }
  }
  std::stable_partition(findings->begin(), findings->end(),
                        [](const Finding& f) { return IsRecoveryFinding(f.kind); });
}

// The board directory's own status, to tell whether any name in it came, went or was renamed.
std::optional<FileStatus> DirectoryStatus(const BoardDirectory& board) {
  FileStatus status;
  if (board.files().StatEntry(board.handle(), "", &status) != 0) return std::nullopt;
  return status;
}

bool SameDirectoryState(const std::optional<FileStatus>& a, const std::optional<FileStatus>& b) {
  return a && b && a->SameFileAs(*b) && a->modified_ns == b->modified_ns;
}

// How many times the board is looked over when it changed while it was, though no program held its
// lock before or after: a command that began and ended in between.
constexpr int kLooks = 3;

}  // namespace

BoardLook LookOverBoard(BoardDirectory& board, bool utf8_names) {
  // The lock is looked at before and after the findings: a command that holds it at either
  // moment may have been anywhere in its work while the board was read. One that ran wholly in
  // between changed the directory (every unit makes and removes its journal there), and the board
  // is looked over again.
  BoardLook look;
  BoardScan scan;
  for (int time = 1;; ++time) {
    // Each look lists the directory afresh.
    if (time > 1) board.StartCommand();
    const LockLook before = LookAtLock(board);
    const std::optional<FileStatus> directory = DirectoryStatus(board);
    scan = BoardScan();
    if (int error = scan.Read(board)) return {error, std::nullopt, {}};
    look.findings = Checker(board, scan, utf8_names).Run();
    const LockLook after = before.held() ? before : LookAtLock(board);
    if (after.held()) {
      look.worked_on = after.holder;
      break;
    }
    if (time == kLooks || SameDirectoryState(directory, DirectoryStatus(board))) break;
  }
  if (look.worked_on) {
    std::erase_if(look.findings, [](const Finding& f) { return ComesAndGoesWithACommand(f.kind); });
  } else {
    PutRecoveryFirst(board, scan, &look.findings);
  }
  return look;
}

}  // namespace kesmor
