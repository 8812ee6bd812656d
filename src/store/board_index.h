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
// a name. The program's own changes are entered as they are made (IndexedFiles); what other
// programs do meanwhile is not, so a name it gives may since have gone (the caller asks the file
// system before using it) and a name made since is missing from it.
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

// A file system that makes every call on the one it wraps, exactly as it is given (none added,
// none left out, none changed), and enters in the index what a call relative to the board
// directory's descriptor on a single name made there: a file created, the target of a rename, a
// further name linked, the lock file made; an unlink strikes its name. A rename's source is left
// for the lookup to find gone: a rename between two names of one file leaves both.
class IndexedFiles final : public FileSystem {
 public:
  IndexedFiles(FileSystem& inner, int board, BoardIndex& index)
      : inner_(inner), board_(board), index_(index) {}

  int OpenDirectory(int at, const std::filesystem::path& path, bool follow_links, int* fd) override;
  int StatAndReadLink(int at, const std::filesystem::path& path, FileStatus* status,
                      std::string* target) override;
  int OpenRead(int at, const std::filesystem::path& path, bool follow_links, int* fd) override;
  int Read(int fd, char* bytes, std::size_t max, std::size_t* got) override;
  int Seek(int fd, std::uint64_t offset) override;
  int SeekData(int fd, std::uint64_t offset, std::uint64_t* data) override;
  int StatOpen(int fd, FileStatus* status) override;
  int StatEntry(int at, const std::filesystem::path& path, FileStatus* status) override;
  int StatTarget(int at, const std::filesystem::path& path, FileStatus* status) override;
  int CheckWritable(int at, const std::filesystem::path& path) override;
  int ListDirectory(int at, const std::filesystem::path& directory,
                    std::vector<std::string>* names) override;
  int CreateExclusive(int at, const std::filesystem::path& path, mode_t mode, int* fd) override;
  int Write(int fd, const char* bytes, std::size_t size) override;
  int CopyRange(int in, int out, std::size_t max, std::size_t* copied) override;
  int SetOwnerAndMode(int fd, uid_t owner, gid_t group, mode_t mode) override;
  int Sync(int fd) override;
  int Close(int fd) override;
  int Rename(int at, const std::filesystem::path& from, const std::filesystem::path& to) override;
  int RenameNoReplace(int at, const std::filesystem::path& from,
                      const std::filesystem::path& to) override;
  int Unlink(int at, const std::filesystem::path& path) override;
  int Link(int from_at, const std::filesystem::path& from, int to_at,
           const std::filesystem::path& to) override;
  int Exchange(int at, const std::filesystem::path& a, const std::filesystem::path& b) override;
  int SyncDirectory(int at, const std::filesystem::path& directory) override;
  int MakeDirectory(int at, const std::filesystem::path& path, mode_t mode) override;
  int MoveBetween(int from_at, const std::filesystem::path& from, int to_at,
                  const std::filesystem::path& to) override;
  int MoveOver(int from_at, const std::filesystem::path& from, int to_at,
               const std::filesystem::path& to) override;
  int OpenLockFile(int at, const std::filesystem::path& path, mode_t mode, int* fd,
                   bool* created) override;
  int LockFile(int fd, LockHolder* holder) override;

 private:
  // Enters the name when the call succeeded on an entry directly in the board directory.
  int Made(int error, int at, const std::filesystem::path& path);

  FileSystem& inner_;
  int board_;
  BoardIndex& index_;
};

}  // namespace kesmor

#endif  // KESMOR_STORE_BOARD_INDEX_H_
