// The names the program gives its own files in the board directory, and how to read them.
#ifndef KESMOR_STORE_HIDDEN_NAMES_H_
#define KESMOR_STORE_HIDDEN_NAMES_H_

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kesmor {

// The names the program gives its own files in the board directory. DOS names never begin with a
// dot, so none of them is a board's name: ".<name>.kesmor-<kind>-<n>".
enum class HiddenKind {
  kNew,      // a new file written beside <name>, not yet in its place
  kKept,     // the original of <name>, kept while a unit runs
  kJournal,  // a unit's journal
};

// How many numbers of one hidden name the program tries, from 1, before it gives up: a number taken
// by anything at all (a directory, a pipe, a link, another user's file) is passed over, one call
// each. Someone able to write the board directory must plant this many entries to stop a command,
// and the command then ends naming the last of them (EndForTakenNames).
inline constexpr unsigned kHiddenNameTries = 100000;

// The n-th hidden name of the given kind for the file `of` (in the same directory).
std::filesystem::path HiddenPath(const std::filesystem::path& of, HiddenKind kind, unsigned n);

// The base name journals are named after: ".KESMOR.kesmor-journal-<n>".
inline constexpr char kJournalBase[] = "KESMOR";

// The board's lock file (BoardLock): empty, made once and never removed, so no recovery or
// clean-up touches it. No HiddenKind's name has this form.
inline constexpr char kLockFileName[] = ".KESMOR.kesmor-lock";

// What a directory entry's name says about it, when it is one of the program's hidden names.
struct HiddenEntry {
  HiddenKind kind;
  std::string original;  // the <name> it belongs to
};

// Recognises the program's hidden names, ".<name>.kesmor-<kind>-<n>"; nullopt for any other name.
std::optional<HiddenEntry> ParseHiddenName(std::string_view entry);

}  // namespace kesmor

#endif  // KESMOR_STORE_HIDDEN_NAMES_H_
