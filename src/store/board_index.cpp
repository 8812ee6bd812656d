// The board directory's index of names, and the file system that enters the program's changes.
#include "store/board_index.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "base/board_names.h"

namespace kesmor {
namespace {

// Keeps a directory listing searchable by name in any letter case. Build lists once and hashes
// each name's upper-case form into a table of positions; Spellings, Enter and Strike then walk the
// same run of slots from that hash to the first free one. Names are only appended or blanked, so
// the positions in the table stay valid until Drop.
char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// FNV-1a over the upper-case form.
std::size_t FoldedHash(std::string_view name) {
  std::uint64_t hash = 14695981039346656037ull;
  for (char c : name) {
    hash ^= static_cast<unsigned char>(Upper(c));
    hash *= 1099511628211ull;
  }
  return static_cast<std::size_t>(hash);
}

}  // namespace

int BoardIndex::Build(FileSystem& files, int board) {
  if (built_) return 0;
  std::vector<std::string> names;
  // Listed into a local, so a listing that fails part way leaves the index unbuilt and empty.
  if (int error = files.ListDirectory(board, "", &names)) return error;
  names_ = std::move(names);
  // A power of two, so that size - 1 works as a mask: 8 names get 16 slots, 9 get 32.
  std::size_t size = 16;
  while (size < 2 * names_.size()) size *= 2;
  table_.assign(size, 0);
  for (std::size_t n = 0; n < names_.size(); ++n) Place(n);
  built_ = true;
  return 0;
}

void BoardIndex::Drop() {
  names_.clear();
  table_.clear();
  built_ = false;
}

void BoardIndex::Place(std::size_t n) {
  const std::size_t mask = table_.size() - 1;
  // At least half the slots are free, so the probe ends.
  std::size_t slot = FoldedHash(names_[n]) & mask;
  while (table_[slot] != 0) slot = (slot + 1) & mask;
  table_[slot] = n + 1;
}

std::vector<std::string> BoardIndex::Names() const {
  std::vector<std::string> names;
  names.reserve(names_.size());
  for (const std::string& name : names_) {
    if (!name.empty()) names.push_back(name);
  }
  return names;
}

std::vector<std::string> BoardIndex::Spellings(std::string_view name) const {
  std::vector<std::string> same;
  if (table_.empty()) return same;
  const std::size_t mask = table_.size() - 1;
  for (std::size_t slot = FoldedHash(name) & mask; table_[slot] != 0; slot = (slot + 1) & mask) {
    const std::string& held = names_[table_[slot] - 1];
    // Different names can share a run of slots, so each is compared.
    if (SameIgnoringCase(held, name)) same.push_back(held);
  }
  std::sort(same.begin(), same.end());
  return same;
}

void BoardIndex::Enter(const std::string& name) {
  if (!built_ || name.empty()) return;
  for (const std::string& held : Spellings(name)) {
    if (held == name) return;
  }
  names_.push_back(name);
  // The ninth name in 16 slots (18 > 16) doubles the table to 32. Struck names count here too, but
  // the rebuild gives them no slot.
  if (2 * names_.size() > table_.size()) {
    table_.assign(2 * table_.size(), 0);
    for (std::size_t n = 0; n < names_.size(); ++n) {
      if (!names_[n].empty()) Place(n);
    }
  } else {
    Place(names_.size() - 1);
  }
}

void BoardIndex::Strike(const std::string& name) {
  if (table_.empty() || name.empty()) return;
  const std::size_t mask = table_.size() - 1;
  for (std::size_t slot = FoldedHash(name) & mask; table_[slot] != 0; slot = (slot + 1) & mask) {
    std::string& held = names_[table_[slot] - 1];
    // Its slot stays taken, so that the names placed after it are still found.
    if (held == name) held.clear();
  }
}

}  // namespace kesmor
