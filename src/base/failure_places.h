// Every place a runtime error report can name, and the only ways to make one.
#ifndef KESMOR_BASE_FAILURE_PLACES_H_
#define KESMOR_BASE_FAILURE_PLACES_H_

#include <cstdint>
#include <string_view>

namespace kesmor {

// The first half of a place: the part of the program that touches files.
namespace part {
inline constexpr uint16_t kProgram = 0x0100;  // the program itself, outside its file work
inline constexpr uint16_t kStartup = 0x0110;
inline constexpr uint16_t kConfiguration = 0x0120;
inline constexpr uint16_t kDataFile = 0x0130;
inline constexpr uint16_t kJournal = 0x0140;      // a running unit's journal, commit and put-back
inline constexpr uint16_t kRecovery = 0x0150;     // finishing a unit left unfinished, at start-up
inline constexpr uint16_t kHiddenNames = 0x0160;  // the names the program gives its own files
inline constexpr uint16_t kCommands = 0x0210;
inline constexpr uint16_t kHeaders = 0x0211;
inline constexpr uint16_t kPlainMenu = 0x0410;
inline constexpr uint16_t kAnsiMenu = 0x0420;
}  // namespace part

// The second half: the file operation in the high byte; the low byte says which one, or counts
// (a line number: step::kWrite | 12 is line 12).
namespace step {
inline constexpr uint16_t kNoFileOperation = 0x0000;
inline constexpr uint16_t kOpen = 0x0100;
inline constexpr uint16_t kCreate = 0x0200;
inline constexpr uint16_t kRead = 0x0300;
inline constexpr uint16_t kWrite = 0x0400;
inline constexpr uint16_t kFlush = 0x0500;
inline constexpr uint16_t kClose = 0x0600;
inline constexpr uint16_t kDelete = 0x0700;
inline constexpr uint16_t kRename = 0x0800;  // a kept original put back
inline constexpr uint16_t kSync = 0x0900;    // the directory's entries synced
}  // namespace step

// One entry of kFailurePlaces: a place, or with `lines` > 0 the run of places whose low byte
// counts from 1 to `lines` (step::kWrite with 20 lines: XXXX:0401 to XXXX:0414).
struct ListedPlace {
  uint16_t part;
  uint16_t step;
  uint8_t lines;
  std::string_view text;
};

// Every place the program can name in a runtime error report, as the README and the manual page
// list them. Place and PlaceSeries accept no other, so a place not listed here does not compile.
inline constexpr ListedPlace kFailurePlaces[] = {
    {part::kProgram, step::kNoFileOperation, 0,
     "an unexpected failure outside the file work (an exception the program did not foresee)"},

    {part::kStartup, step::kOpen, 0, "KESMOR.DAT could not be opened at start-up"},
    {part::kStartup, step::kOpen | 1, 0,
     "the board's lock is taken: another copy of the program is working on the board"},
    {part::kStartup, step::kOpen | 2, 0, "the board's lock file could not be opened or made"},
    {part::kStartup, step::kOpen | 3, 0,
     "the board's file system offers no locks: the board could not be locked"},
    {part::kStartup, step::kOpen | 4, 0,
     "the board's lock file is not the program's own (not an operator's, not a regular file, a "
     "second name)"},
    {part::kStartup, step::kOpen | 5, 0,
     "the board directory is gone (removed) or cannot be reached, or its owner's rights could not "
     "be taken"},
    {part::kStartup, step::kOpen | 6, 0,
     "the board's lock file was removed or replaced while the program held the board"},
    {part::kStartup, step::kClose, 0, "KESMOR.DAT could not be closed at exit"},

    {part::kConfiguration, step::kOpen, 0, "KESMOR.CFG could not be opened"},
    {part::kConfiguration, step::kRead, 5, "KESMOR.CFG: a line could not be read"},
    {part::kConfiguration, step::kClose, 0, "KESMOR.CFG could not be closed"},

    {part::kDataFile, step::kRead, 20, "KESMOR.DAT: a line could not be read at start-up"},
    {part::kDataFile, step::kClose, 0, "KESMOR.DAT could not be closed before a save"},
    {part::kDataFile, step::kCreate, 0, "KESMOR.DAT: the new file could not be created"},
    {part::kDataFile, step::kWrite, 20, "KESMOR.DAT: a line could not be written"},
    {part::kDataFile, step::kFlush, 0, "KESMOR.DAT: the new file could not be flushed"},

    {part::kJournal, step::kOpen, 0,
     "a unit could not begin: the board directory has been removed"},
    {part::kJournal, step::kWrite, 0, "the commit line could not be written: the unit is put back"},
    {part::kJournal, step::kDelete | 2, 0, "the journal could not be removed"},

    {part::kRecovery, step::kOpen, 0, "the board directory could not be listed"},
    {part::kRecovery, step::kRead, 0, "a journal could not be read"},
    {part::kRecovery, step::kRead | 1, 0, "a journal is out of shape"},
    {part::kRecovery, step::kRead | 2, 0, "a journal is larger than 64 KiB"},
    {part::kRecovery, step::kRead | 3, 0, "a journal is not the running user's own"},
    {part::kRecovery, step::kDelete | 2, 0, "a finished journal could not be removed"},
    {part::kRecovery, step::kRename | 1, 0,
     "a kept original that no journal names could not be put back"},
    {part::kRecovery, step::kDelete | 4, 0, "a leftover could not be removed"},
    {part::kRecovery, step::kSync | 1, 0, "the directory could not be synced after the leftovers"},

    // A unit's playback: finishing a committed unit or putting one back, while the program runs
    // (0140) or at start-up (0150).
    {part::kJournal, step::kRead | 4, 0, "a name in the journal is not one of the board's own"},
    {part::kJournal, step::kRead | 5, 0, "a hidden file is not the one the program left"},
    {part::kJournal, step::kRead | 6, 0, "a file the playback would change may not be written"},
    {part::kJournal, step::kDelete | 1, 0, "a kept original could not be removed"},
    {part::kJournal, step::kDelete | 3, 0, "a new file could not be removed"},
    {part::kJournal, step::kDelete | 5, 0, "a name the unit removes could not be removed"},
    {part::kJournal, step::kRename, 0, "an original could not be put back"},
    {part::kJournal, step::kRename | 2, 0, "a work file set aside could not be returned"},
    {part::kJournal, step::kSync, 0, "the directory could not be synced after the playback"},
    {part::kRecovery, step::kRead | 4, 0, "a name in the journal is not one of the board's own"},
    {part::kRecovery, step::kRead | 5, 0, "a hidden file is not the one the program left"},
    {part::kRecovery, step::kRead | 6, 0, "a file the playback would change may not be written"},
    {part::kRecovery, step::kDelete | 1, 0, "a kept original could not be removed"},
    {part::kRecovery, step::kDelete | 3, 0, "a new file could not be removed"},
    {part::kRecovery, step::kDelete | 5, 0, "a name the unit removes could not be removed"},
    {part::kRecovery, step::kRename, 0, "an original could not be put back"},
    {part::kRecovery, step::kRename | 2, 0, "a work file set aside could not be returned"},
    {part::kRecovery, step::kSync, 0, "the directory could not be synced after the playback"},

    // Every number of a hidden name taken, up to kHiddenNameTries, by entries the program did
    // not make.
    {part::kHiddenNames, step::kCreate | 1, 0, "no free name for a new file beside a board file"},
    {part::kHiddenNames, step::kCreate | 2, 0, "no free name to keep an original under"},
    {part::kHiddenNames, step::kCreate | 3, 0, "no free name for a unit's journal"},

    {part::kCommands, step::kSync, 0,
     "the directory could not be synced after a copy replaced its target"},
    {part::kCommands, step::kSync | 1, 0, "the directory could not be synced after a delete"},
    {part::kCommands, step::kRename, 0,
     "the moves of a chain could not be made, or the names the unit removes told, before the "
     "commit line: the unit is put back"},
    {part::kCommands, step::kSync | 2, 0,
     "the directory could not be synced before the commit line"},

    {part::kHeaders, step::kOpen | 0x01, 0, "plain file: no bulletin file to put the header on"},
    {part::kHeaders, step::kCreate | 0x02, 0,
     "plain file: a HEADER on the board could not be set aside"},
    {part::kHeaders, step::kOpen | 0x11, 0, "ANSI file: no bulletin file to put the header on"},
    {part::kHeaders, step::kCreate | 0x12, 0,
     "ANSI file: a HEADER on the board could not be set aside"},

    {part::kPlainMenu, step::kCreate, 0, "BULLETIN.BBS: the new file could not be created"},
    {part::kPlainMenu, step::kWrite, 15, "BULLETIN.BBS: a line could not be written"},
    {part::kPlainMenu, step::kFlush, 0, "BULLETIN.BBS: the new file could not be flushed"},
    {part::kPlainMenu, step::kClose, 0, "BULLETIN.BBS could not be closed"},
    {part::kAnsiMenu, step::kCreate, 0, "BULLETIN.CLR: the new file could not be created"},
    {part::kAnsiMenu, step::kWrite, 16, "BULLETIN.CLR: a line could not be written"},
    {part::kAnsiMenu, step::kFlush, 0, "BULLETIN.CLR: the new file could not be flushed"},
    {part::kAnsiMenu, step::kClose, 0, "BULLETIN.CLR could not be closed"},
};

// The entry of kFailurePlaces for part:step, or nullptr.
constexpr const ListedPlace* FindListedPlace(uint16_t part, uint16_t step) {
  for (const ListedPlace& listed : kFailurePlaces) {
    if (listed.part == part && listed.step == step) return &listed;
  }
  return nullptr;
}

// Not constexpr on purpose: reached while compiling, it makes the place that led to it a compile
// error ("call to non-constexpr function") instead of a place the list lacks.
inline void PlaceNotInTheList() noexcept {}

// Where a failed file operation happened: XXXX:XXXX in the runtime error report. Only Place and
// PlaceSeries make one (the default is 0000:0000, no failure), so every place is a listed one.
class FailurePlace {
 public:
  constexpr FailurePlace() = default;
  constexpr uint16_t part() const { return part_; }
  constexpr uint16_t step() const { return step_; }
  friend constexpr bool operator==(FailurePlace, FailurePlace) = default;

 private:
  constexpr FailurePlace(uint16_t part, uint16_t step) : part_(part), step_(step) {}
  friend consteval FailurePlace Place(uint16_t part, uint16_t step);
  friend class PlaceSeries;

  uint16_t part_ = 0;
  uint16_t step_ = 0;
};

// The listed place part:step. Evaluated while compiling: a place kFailurePlaces lacks (or one
// listed as a run of lines) is a compile error.
consteval FailurePlace Place(uint16_t part, uint16_t step) {
  const ListedPlace* listed = FindListedPlace(part, step);
  if (listed == nullptr || listed->lines != 0) PlaceNotInTheList();
  return FailurePlace(part, step);
}

// A listed run of places numbered by line: PlaceSeries(part::kDataFile, step::kWrite).at(12) is
// 0130:040C. Made while compiling: a run kFailurePlaces lacks is a compile error.
class PlaceSeries {
 public:
  consteval PlaceSeries(uint16_t part, uint16_t step) : part_(part), step_(step) {
    const ListedPlace* listed = FindListedPlace(part, step);
    if (listed == nullptr || listed->lines == 0) PlaceNotInTheList();
    lines_ = listed->lines;
  }
  // The place of line n; a number outside 1 to the run's length names its nearer end, so the
  // report always names a listed place.
  constexpr FailurePlace at(int n) const {
    const int line = n < 1 ? 1 : (n > lines_ ? lines_ : n);
    return FailurePlace(part_, static_cast<uint16_t>(step_ | line));
  }
  constexpr int lines() const { return lines_; }

 private:
  uint16_t part_;
  uint16_t step_;
  int lines_ = 0;
};

// A step of a routine that a running unit (part::kJournal) and the start-up recovery
// (part::kRecovery) share, a unit's playback: its place in each. Made while compiling: a step not
// listed for both parts is a compile error. The default names no failure (0000:0000).
class UnitStep {
 public:
  constexpr UnitStep() = default;
  consteval explicit UnitStep(uint16_t step)
      : running_(Place(part::kJournal, step)), recovering_(Place(part::kRecovery, step)) {}
  constexpr FailurePlace running() const { return running_; }
  constexpr FailurePlace recovering() const { return recovering_; }
  friend constexpr bool operator==(UnitStep, UnitStep) = default;

 private:
  FailurePlace running_;
  FailurePlace recovering_;
};

}  // namespace kesmor

#endif  // KESMOR_BASE_FAILURE_PLACES_H_
