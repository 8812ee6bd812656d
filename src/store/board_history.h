// The board's history: an entry for each committed unit, its originals kept, so it can be undone.
#ifndef KESMOR_STORE_BOARD_HISTORY_H_
#define KESMOR_STORE_BOARD_HISTORY_H_

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/board_operators.h"
#include "store/file_system.h"
#include "store/unit_journal.h"

namespace kesmor {

// The board's history: the units the program committed, newest last, each an entry of the
// directory below in the board, so that any of them can be undone. An entry is the unit's own
// journal, moved there when the unit was done, and the originals the unit replaced or removed,
// moved there by rename from their kept names: keeping them costs no copy.
//
// The directory is the program's own, made 0700 by the user doing the work (2770 of the board's
// group on a board its operators share, BoardOperators); nothing in it is acted on unless an
// operator made it and the entry and no one else may write them. In it:
//   entry-<n>-<bytes>   entry n's journal: what the unit was and did (its manifest)
//   <n>-<NAME>          the original of the board's file NAME that entry n keeps
// <bytes> is what entry n's originals take that no board file shares (its part of the bound).
inline constexpr char kHistoryDirectoryName[] = ".KESMOR.kesmor-history";

// How much history is kept: the newest `units` entries and no more than `bytes` kept in all. The
// oldest entries go first; a unit whose originals alone are more than `bytes` leaves a marker
// that keeps none of them (IsUnkeptEntry). Either
// bound 0: no history is kept (the entries there stay; an undo is refused meanwhile).
struct HistoryBounds {
  unsigned units = 0;
  std::uint64_t bytes = 0;

  bool on() const { return units > 0 && bytes > 0; }
  bool operator==(const HistoryBounds&) const = default;
};

inline constexpr HistoryBounds kDefaultHistoryBounds{20, std::uint64_t{64} * 1024 * 1024};

// What the next unit's history entry says of it, given by the front end and the verb.
struct HistoryNote {
  std::string what;          // the command as given: "swap 1 20", or at the keys "S 1 20"
  std::uint32_t slots = 0;   // the slots it touched: bit n-1 for slot n
  std::uint64_t undoes = 0;  // the entry it undoes; 0 for none
  // False for a unit that is meant to change nothing (the save of a refused command at the keys):
  // it leaves an entry only when a file it replaced was not the same bytes after all.
  bool when_changed_only = false;
};

// The environment variable that sets both bounds (board/history_setting.h reads it).
inline constexpr char kHistoryVariable[] = "KESMOR_HISTORY";

// A name in the history directory, as the program gives them.
struct HistoryName {
  enum class Kind { kEntry, kOriginal };
  Kind kind = Kind::kEntry;
  std::uint64_t number = 0;
  std::uint64_t bytes = 0;  // an entry's
  std::string name;         // an original's board name
  std::string file;         // the name itself
};

// The most entries one unit drops to keep the history in its bounds; any more past them go with
// the units after it, so that a unit's journal stays well inside kMaxJournalSize.
inline constexpr unsigned kMostDropsPerUnit = 64;

// The highest number an entry can have; a history that holds it takes no new entry.
inline constexpr std::uint64_t kLastHistoryNumber = 9'999'999'999'999'999'999ULL;

// True for the entry record of a unit whose originals were more than the history's byte bound:
// its entry is a marker that keeps none of them, so that the unit cannot be undone.
bool IsUnkeptEntry(const JournalRecord& entry);
// A size as the history tells it: "640 bytes", "64 MiB", "286.1 MiB".
std::string SizeText(std::uint64_t bytes);
// Why a marker's unit cannot be undone: "cannot be undone: its 300 MiB are over the history's
// 64 MiB".
std::string UnkeptText(std::uint64_t bytes, std::uint64_t bound);

std::string HistoryEntryFileName(std::uint64_t number, std::uint64_t bytes);
std::string HistoryOriginalFileName(std::uint64_t number, std::string_view name);
// nullopt for any name the program does not give (numbers from 1 with no leading zero, at most
// kLastHistoryNumber; an original's name one of the board's names).
std::optional<HistoryName> ParseHistoryName(std::string_view file);

// Opens the board's history directory, never through a symlink, into `fd`; with `make`, one that
// is missing is made (0700, or on a board its operators share 2770 and the board's group), and on
// such a board this user's own directory and manifests are opened up to the group. It
// must be a directory one of the board's `operators` made that no one else may write
// (BoardOperators::Trusts), on the board's own file system (EACCES otherwise; ENOENT when missing
// and not to be made).
int OpenHistory(FileSystem& files, int board, const BoardOperators& operators, bool make, int* fd);

// What one listing of the history directory holds: entries and originals, each sorted by number,
// the names the program does not give, and the next entry number (one past the highest seen; 0
// when the highest is kLastHistoryNumber).
struct HistoryListing {
  std::vector<HistoryName> entries;
  std::vector<HistoryName> originals;
  std::vector<std::string> others;
  std::uint64_t next = 1;

  // True when an entry numbered n is listed (trusted or not).
  bool HasEntry(std::uint64_t n) const;
};
int ListHistory(FileSystem& files, int history, HistoryListing* listing);

// One entry as its manifest tells it.
struct HistoryEntry {
  HistoryName name;
  JournalRecord entry;              // what the unit was (kEntry)
  std::vector<JournalRecord> kept;  // the originals it replaced or removed (kKept)
  std::vector<JournalRecord> made;  // the names it made where nothing was (kNew)
  std::vector<JournalRecord> left;  // what it left under each name it changed (kLeft)
};

// Why an entry's manifest is not acted on.
enum class EntryTrust {
  kTrusted,
  kNotOurs,     // not a regular file of one link that an operator made and only operators may write
  kTooLarge,    // larger than any manifest (kMaxJournalSize)
  kOutOfShape,  // not a finished unit's journal whose header, checksums and names hold, or not
                // the entry its name gives
  kUnreadable,  // it could not be read (`error` says why)
};

// Reads and checks entry `name` (a kEntry name) of the history directory, as a journal is
// checked: bounded, never through a symlink, a regular file of one link that the board's
// `operators` trust, header and checksums whole, a commit record, exactly one entry
// record of the number and bytes its name gives, every name the board's own and every kept name
// that name's hidden form. `*error` is the errno value of a read that failed.
EntryTrust ReadHistoryEntry(FileSystem& files, int history, const BoardOperators& operators,
                            const HistoryName& name, HistoryEntry* entry, int* error);

// True when the history directory holds the original `kept` (one of entry's kept records) as the
// unit kept it: under its name, of the owner and type the record gives, and no more open to group
// or others' writes than it was.
bool HoldsOriginal(FileSystem& files, int history, const HistoryEntry& entry,
                   const JournalRecord& kept);

// The entries of one listing as the history shows them, oldest first: each trusted entry read,
// and the names of those that are not.
struct HistoryView {
  std::vector<HistoryEntry> entries;
  struct Refused {
    HistoryName name;
    EntryTrust trust;
  };
  std::vector<Refused> refused;

  // The entry numbered n; nullptr when none is trusted.
  const HistoryEntry* Find(std::uint64_t n) const;
  // The newer entry that undid entry n and stands (is not undone itself); 0 when none.
  std::uint64_t UndoneBy(std::uint64_t n) const;
  // True for an entry that puts back the board as it was before a unit: an undo, an undo of
  // an undo's undo, and so on; an undo of an undo does the unit again.
  bool TakesBack(std::uint64_t n) const;
};
int ReadHistory(FileSystem& files, int history, const BoardOperators& operators, HistoryView* view);

}  // namespace kesmor

#endif  // KESMOR_STORE_BOARD_HISTORY_H_
