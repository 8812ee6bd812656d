// One listing of the board directory, searched by name in any letter case, and kept up to date.
#ifndef KESMOR_STORE_BOARD_INDEX_H_
#define KESMOR_STORE_BOARD_INDEX_H_

#include <string>
#include <string_view>
#include <vector>

#include "store/file_system.h"

namespace kesmor {

// The names in the board directory as one listing gave them, found by their letters in any case:
// a board among many other files is listed once for all the names a command looks up, never once
// a name. The program's own changes are entered as the board directory makes them
// (BoardDirectory::Rename and the rest); what other programs do meanwhile is not, so a name it
// gives may since have gone (the caller asks the file system before using it) and a name made
// since is missing from it.
class BoardIndex {
 public:
  // Lists the directory `board` through `files` unless a listing is held: 0, or the errno value
  // of a listing that failed, part way or at once (nothing is held then: the next call lists).
  int Build(FileSystem& files, int board);
  bool built() const { return built_; }
  // Forgets the listing: the next Build lists the directory again.
  void Drop();

  // Every name held, in no particular order.
  std::vector<std::string> Names() const;
  // The names held that differ from `name` only in letter case (A-Z against a-z), `name` itself
  // included, in byte order; none while nothing is held.
  std::vector<std::string> Spellings(std::string_view name) const;

  // A name made in the directory, or one found gone; nothing while no listing is held.
  void Enter(const std::string& name);
  void Strike(const std::string& name);

 private:
  // Puts names_[n] in the table, by the hash of its upper-case form.
  void Place(std::size_t n);

  bool built_ = false;
  // The names, as listed and then entered; a name struck is left empty (no entry's name is).
  std::vector<std::string> names_;
  // An open-addressed table of 1 + the index in names_ (0: free), twice as large as names_ at
  // least, so that a directory of any size is matched without a string made for each name.
  std::vector<std::size_t> table_;
};

}  // namespace kesmor

#endif  // KESMOR_STORE_BOARD_INDEX_H_
