// The board directory, held open from the start, and how its names resolve as DOS names do.
#ifndef KESMOR_STORE_BOARD_DIRECTORY_H_
#define KESMOR_STORE_BOARD_DIRECTORY_H_

#include <cerrno>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/failure_places.h"
#include "store/board_index.h"
#include "store/board_operators.h"
#include "store/file_system.h"
#include "store/working_rights.h"

namespace kesmor {

// True when the file exists and has no write permission bits, the DOS read-only attribute, which
// protects it whoever runs the program, root included; or when this user may not write it. A
// symlink is never read-only: it is replaced, never followed. A file the file system fails to
// tell of (an I/O error) counts as read-only: it is left alone. The name is relative to the open
// directory `at`.
bool IsReadOnly(FileSystem& files, int at, const std::filesystem::path& path);

// True when the name leads, through symlinks, to something other than a regular file: a directory,
// a named pipe, a device or a socket. Such a file is refused as a directory is (error 5): never
// opened for its data, never replaced, never deleted. False when nothing is there; true when the
// file system fails to tell.
bool IsSpecialFile(FileSystem& files, int at, const std::filesystem::path& path);

// True when anything at all is under the name, a symlink included (never followed), or when the
// file system fails to tell (an I/O error); false when the name leads nowhere.
bool HasEntry(FileSystem& files, int at, const std::filesystem::path& path);

// What the entry under a name is to a step that would replace or delete it.
enum class EntryState {
  kNone,         // nothing is there
  kReplaceable,  // a regular file that is not read-only, or a symlink (replaced, never followed)
  kLeftAlone,    // read-only, or not a regular file: the step refuses it
  kUnknown,      // the file system failed to tell
};
EntryState StateOf(FileSystem& files, int at, const std::filesystem::path& path);

// Where a board directory that is gone, or cannot be reached, or whose owner's rights could not
// be taken, is reported at the start: 0110:0105.
inline constexpr FailurePlace kBoardGonePlace = Place(part::kStartup, step::kOpen | 5);

// The board directory, held open from the start: every name the program uses is resolved in it
// the way DOS resolves names, and every call on a board file is made relative to its descriptor.
// Whatever happens to the path it was opened by (renamed, replaced by a link, removed), the
// program works on the directory it opened and nowhere else.
class BoardDirectory {
 public:
  // A directory that is not open: every call on it fails (EBADF).
  BoardDirectory();
  // Opens `root` as the kernel resolves it, for a caller that has checked the path or made the
  // directory itself (the open itself goes to the file system, never to a test's twin). A failure
  // to open it is kept (open_error()). Files are changed through `files`: the file system itself
  // unless a test gives its twin.
  explicit BoardDirectory(const std::filesystem::path& root, FileSystem& files = PosixFiles());
  BoardDirectory(BoardDirectory&&) noexcept = default;
  BoardDirectory& operator=(BoardDirectory&&) noexcept = default;
  BoardDirectory(const BoardDirectory&) = delete;
  BoardDirectory& operator=(const BoardDirectory&) = delete;

  // Opens the directory an operator names (empty: the working directory) with each component
  // checked by the protected-symlinks rule OpenForReading applies: a symlink in a directory
  // others may write is followed only when it is this user's or the directory's owner's. Gives 0
  // or the errno value (EACCES, with the link's path in `refused_link` when given, for a link
  // refused; ENOTDIR for a component that is no directory). On a failure `board` is left not open,
  // with the error as its open_error(). The path shown for an empty one is the working
  // directory's.
  static int Open(const std::filesystem::path& given, BoardDirectory* board,
                  std::filesystem::path* refused_link = nullptr, FileSystem& files = PosixFiles());

  // The directory's descriptor, the `at` of every call on a board file; -1 when it is not open.
  int handle() const { return handle_.fd(); }
  // 0, or why the directory could not be opened.
  int open_error() const { return open_error_; }
  // The path the directory was opened by, for telling the operator only: it is never resolved
  // again.
  const std::filesystem::path& shown_path() const { return shown_; }
  // 0 while the directory is still there; ENOENT once it has been removed (it keeps no name), or
  // the failure to tell.
  int CheckPresent() const;
  // The same as the DOS error of the start's report at kBoardGonePlace: 0, 3 (path not found) for a
  // directory removed or not there, or the error of the failed look.
  int GoneError() const;

  // Run by root on a directory that belongs to another user: from here on the board is worked
  // with that user's rights (WorkingRights), until the BoardDirectory goes. Gives 0 or the errno
  // value of the failure (the operator's rights then stay).
  int TakeOwnersRights();

  // The file system the board's files are worked through: every call goes to the one given (the
  // file system itself, or a test's twin, which sees each call as it is made).
  FileSystem& files() const { return *files_; }
  // From here on the calls go to `files`; a file opened before keeps the file system it was
  // opened through.
  void set_files(FileSystem& files) { files_ = &files; }

  // The changes the program makes to the board directory's entries. Each is the one call of
  // files() it names, relative to the directory, and the directory enters what it made in the
  // command's listing and strikes what it removed, so that a lookup finds the program's own
  // changes without listing again; a rename's source is left for a lookup to find gone (a rename
  // between two names of one file leaves both). Each gives 0 or the errno value of the call.
  int CreateExclusive(const std::filesystem::path& name, mode_t mode, int* fd) const;
  int Rename(const std::filesystem::path& from, const std::filesystem::path& to) const;
  int RenameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to) const;
  int Unlink(const std::filesystem::path& name) const;
  // A further name `to` here of the file `from` of the directory `from_at` (FileSystem::Link).
  int LinkHere(int from_at, const std::filesystem::path& from,
               const std::filesystem::path& to) const;
  // The entry `from` of the directory `from_at` renamed to `to` here, over whatever is under it
  // (FileSystem::MoveOver).
  int MoveHere(int from_at, const std::filesystem::path& from,
               const std::filesystem::path& to) const;
  // The entry `from` here renamed to `to` in the directory `to_at` where nothing is under it
  // (FileSystem::MoveBetween).
  int MoveAway(const std::filesystem::path& from, int to_at, const std::filesystem::path& to) const;
  int OpenLockFile(const std::filesystem::path& name, mode_t mode, int* fd, bool* created) const;

  // A command begins (a command key, or the whole of a subcommand, which begins with the
  // directory): the listing the last one made is dropped, so names other programs made since
  // are matched in any case again. Within a command the directory is listed at most once, at
  // the first lookup or Entries that needs it; the program's own changes keep it true.
  // The board's operators are looked at again too (the directory's mode may have changed).
  void StartCommand();
  // Who works the board and how the files made there are shared (BoardOperators), as the
  // directory's mode and owner were at the open or the command's start.
  const BoardOperators& operators() const { return operators_; }
  // The rights the board is worked with (WorkingRights): an OperatorRights on them does what only
  // the operator's own rights may, such as looking into the processes of other users.
  WorkingRights& rights() const { return rights_; }
  // The names of every entry of the board directory but "." and "..", in no particular order,
  // from the command's listing (listed now when it has none): 0, or the errno value of a
  // listing that failed (then `names` is empty). Besides the program's own changes it tells
  // only of what was there when it was listed; a name the program renamed away may still be
  // among them.
  int Entries(std::vector<std::string>* names) const;
  // The entries of the command's listing whose names differ from `name` only in letter case (A-Z
  // against a-z), `name` itself included, in byte order: 0, or the errno value of a listing that
  // failed (then `spellings` is empty).
  int Spellings(std::string_view name, std::vector<std::string>* spellings) const;
  // True when the path names an entry directly in the board directory: the only places the
  // program writes.
  bool Contains(const std::filesystem::path& path) const;

  // A name is the board's, and is looked up and read with the rights the board is worked with,
  // unless it is an absolute path: that is a file of the operator's, looked up and read with the
  // operator's own rights (naming it is the intent to publish it). Nothing is ever written
  // outside the board directory.
  //
  // The path, relative to the board directory (absolute only when the name is), that a DOS name
  // stands for. "\" and "/" both separate directories; a relative name lies in the board
  // directory. Each part of the name matches an existing entry: the entry in DOS upper-case form
  // first, then the spelling given, then one that differs only in letter case; failing those, the
  // same for the UTF-8 form of the code page 437 bytes given. A held entry (Hold) wins over all of
  // them, there or not. A part that matches nothing keeps the spelling given, so a new file gets
  // the name as spelled. A directory listing that fails on the way stores its errno value in
  // `error` (when given; 0 otherwise): the path is then not to be used.
  //
  // The upper-case form and the spelling given are asked of the file system at each lookup, so
  // they see what any program did a moment ago. Only the match in any other case comes from the
  // command's one listing of the board directory (StartCommand): an entry another program made
  // since, in a case of its own, is not found by it until the next command, and a match it gives
  // is asked of the file system before it is used (one found gone is passed over). The parts of a
  // name in another directory (sub/x, an absolute path) list that directory at each lookup.
  std::filesystem::path Resolve(std::string_view dos_name, int* error = nullptr) const;

  // Opens the file under `path` (as Resolve gives it) for reading, a regular file only (a pipe,
  // device or socket is never opened: EACCES). A symlink is followed only as Linux's
  // protected-symlinks rule would: in the board directory, and in any directory others may write
  // (sticky, or writable by group or others), only a link owned by this user or by the directory's
  // owner; any other is refused (EACCES), as is a file that changed between the checks and the
  // open. Gives 0 or the errno value; on success the descriptor is in `file` and what it is in
  // `status`.
  int OpenForReading(const std::filesystem::path& path, OpenFile* file, FileStatus* status) const;
  // 0 when the symlink under `path` (whose lstat is `link`) may be followed by that rule, else
  // EACCES or the failure to stat its directory.
  int MayFollow(const std::filesystem::path& path, const FileStatus& link) const;

  // Until ReleaseAll, a name differing from `path`'s only in case stands for `path`, there or not:
  // while the program has a board file out of the way, another entry whose name differs only in
  // case must not pass for it. `path` is one that Resolve gave.
  void Hold(const std::filesystem::path& path);
  void ReleaseAll() {
    held_.clear();
    leaving_.clear();
    expected_.clear();
  }
  // Until Arrive or ReleaseAll, the held name counts as free to the questions below and to
  // HasEntryAt, though `file` still stands under it: a unit removes such a name only at its end,
  // so that no reader finds it missing while a later step of the unit may still fill it.
  void Leave(const std::filesystem::path& path, const FileStatus& file);
  // The name holds the file the unit gave it.
  void Arrive(const std::filesystem::path& path);
  bool Leaving(const std::filesystem::path& path) const;
  // Until Settle or ReleaseAll, the held name counts as holding a file, though the unit's move of
  // one there is yet to be made.
  void Expect(const std::filesystem::path& path);
  void Settle(const std::filesystem::path& path);
  // The names left, each with the file that stood under it when it was left.
  struct Left {
    std::filesystem::path path;
    FileStatus file;
  };
  const std::vector<Left>& leaving() const { return leaving_; }

  // The questions the operations ask about names; none of them fails, an unreachable name is
  // simply not there. Exists: anything at all is under the name (a file that cannot be read, a
  // directory, a dangling link). SameFile: both names lead to one existing file. CanRead: the name
  // is a regular file that OpenForReading opens (a named pipe is not, and never blocks the
  // question).
  bool Exists(std::string_view dos_name) const;
  bool SameFile(std::string_view a, std::string_view b) const;
  bool CanRead(std::string_view dos_name) const;
  // Both names resolve to one path, whether or not anything is there.
  bool SameName(std::string_view a, std::string_view b) const;
  // Nothing is under the name, or what is there may be replaced or deleted: a regular file (or a
  // symlink, replaced never followed) that is not read-only.
  bool Replaceable(std::string_view dos_name) const;
  // Whether anything is under the path that Resolve gave (HasEntry, with the rights its kind of
  // name is read with).
  bool HasEntryAt(const std::filesystem::path& path) const;

 private:
  BoardDirectory(OpenFile handle, std::filesystem::path shown, FileSystem& files);
  static int OpenChecked(const std::filesystem::path& given, BoardDirectory* board,
                         std::filesystem::path* refused_link, FileSystem& files);

  std::string HeldOrMatchingEntry(const std::filesystem::path& directory, const std::string& part,
                                  int* error) const;
  std::optional<std::string> FindEntry(const std::filesystem::path& directory,
                                       const std::string& spelling, int* error) const;
  std::optional<std::string> IndexedEntry(const std::string& upper, const std::string& spelling,
                                          int* error) const;

  OpenFile handle_;
  // Looks at the directory's owner and mode again (BoardOperators).
  void LookAtOperators();

  mutable WorkingRights rights_;
  BoardOperators operators_;
  int open_error_ = EBADF;
  std::filesystem::path shown_;
  // The file system calls go to; the board's own reads are made on it directly.
  FileSystem* files_ = &PosixFiles();
  std::vector<std::filesystem::path> held_;
  std::vector<Left> leaving_;
  std::vector<std::filesystem::path> expected_;
  // Enters `name` in the command's listing when `error` is 0 and it is a single name here.
  int Made(int error, const std::filesystem::path& name) const;

  // The command's listing.
  std::unique_ptr<BoardIndex> index_ = std::make_unique<BoardIndex>();
};

}  // namespace kesmor

#endif  // KESMOR_STORE_BOARD_DIRECTORY_H_
