// The board directory held open: its opening, its names resolved, what each file may take.
#include "store/board_directory.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <deque>
#include <iterator>
#include <optional>
#include <system_error>
#include <utility>

#include "base/board_names.h"
#include "store/dos_errors.h"
#include "store/utf8_file_name.h"

namespace kesmor {
namespace {

// As many links as the kernel follows in one name.
constexpr int kMaxLinks = 40;

// Directories others may write, where a symlink is followed only as the protected-symlinks rule
// allows.
bool SharedDirectory(const FileStatus& directory) {
  return (directory.mode & (S_ISVTX | S_IWGRP | S_IWOTH)) != 0;
}

// The name leads nowhere: nothing is there to act on, rather than a file that cannot be told of.
bool NoSuchEntry(int error) {
  return error == ENOENT || error == ENOTDIR || error == ENAMETOOLONG || error == ELOOP ||
         error == EACCES;
}

// The parts of a path, "/" standing first for an absolute one.
void PushParts(const std::string& path, std::deque<std::string>* parts) {
  std::deque<std::string> these;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    std::string part = path.substr(start, end - start);
    if (!part.empty() && part != ".") these.push_back(std::move(part));
    start = end + 1;
  }
  if (!path.empty() && path.front() == '/') these.push_front("/");
  parts->insert(parts->begin(), these.begin(), these.end());
}

// 0 when the symlink `link`, an entry of the directory open at `directory` (the board directory
// when `is_board`, which counts as one others may write), may be followed by the protected-symlinks
// rule: it is this user's, or the directory's owner's, or the directory is one only its owner may
// write. Else EACCES, or the failure to look at the directory.
int MayFollowIn(FileSystem& files, int directory, bool is_board, const FileStatus& link) {
  if (link.owner == ::geteuid()) return 0;
  FileStatus holder;
  if (int error = files.StatTarget(directory, "", &holder)) return error;
  if (!is_board && !SharedDirectory(holder)) return 0;
  return link.owner == holder.owner ? 0 : EACCES;
}

// Walks `parts` from the directory open in `start` (the board directory when `start_is_board`),
// each directory opened without following a link, so no name on the way is resolved twice. A
// symlink on the way is looked at and read from one open of it and followed only as MayFollowIn
// allows; "/" starts again at the root. Gives 0 with the directory reached in `*end`, or the errno
// value: EACCES for a refused link (its path, as the operator would see it from `shown`, in
// `refused` when given), ENOTDIR for a part that is no directory, ELOOP after too many links.
int WalkDirectories(FileSystem& files, OpenFile start, bool start_is_board,
                    const std::filesystem::path& shown, std::deque<std::string> parts,
                    OpenFile* end, std::filesystem::path* refused) {
  OpenFile current = std::move(start);
  bool in_board = start_is_board;
  std::filesystem::path walked = shown;
  int links = 0;
  int fd = -1;
  while (!parts.empty()) {
    const std::string part = std::move(parts.front());
    parts.pop_front();
    if (part == "/") {
      if (int error = files.OpenDirectory(AT_FDCWD, "/", true, &fd)) return error;
      current = OpenFile(files, fd);
      in_board = false;
      walked = "/";
      continue;
    }
    // The owner checked and the target followed are the one link's, however fast another user
    // swaps links under the name.
    FileStatus entry;
    std::string target;
    if (int error = files.StatAndReadLink(current.fd(), part, &entry, &target)) return error;
    if (entry.link()) {
      if (++links > kMaxLinks) return ELOOP;
      if (int error = MayFollowIn(files, current.fd(), in_board, entry)) {
        if (error == EACCES && refused != nullptr) *refused = walked / part;
        return error;
      }
      PushParts(target, &parts);
      continue;
    }
    if (!entry.directory()) return ENOTDIR;
    if (int error = files.OpenDirectory(current.fd(), part, /*follow_links=*/false, &fd)) {
      return error;
    }
    current = OpenFile(files, fd);
    in_board = false;
    walked /= part;
  }
  *end = std::move(current);
  return 0;
}

}  // namespace

bool IsReadOnly(FileSystem& files, int at, const std::filesystem::path& path) {
  FileStatus info;
  if (int error = files.StatEntry(at, path, &info)) return !NoSuchEntry(error);
  if (info.link()) return false;
  if ((info.mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return true;
  // Replacing by rename or unlinking asks only the directory; writing in place would have asked
  // the file itself. A read-only file system is not the file's attribute: the write meets it.
  const int error = files.CheckWritable(at, path);
  return error != 0 && error != EROFS;
}

bool IsSpecialFile(FileSystem& files, int at, const std::filesystem::path& path) {
  FileStatus info;
  if (int error = files.StatTarget(at, path, &info)) return !NoSuchEntry(error);
  return !info.regular();
}

bool HasEntry(FileSystem& files, int at, const std::filesystem::path& path) {
  FileStatus info;
  const int error = files.StatEntry(at, path, &info);
  return error == 0 || !NoSuchEntry(error);
}

EntryState StateOf(FileSystem& files, int at, const std::filesystem::path& path) {
  FileStatus info;
  if (int error = files.StatEntry(at, path, &info)) {
    return NoSuchEntry(error) ? EntryState::kNone : EntryState::kUnknown;
  }
  if (info.link()) {
    FileStatus target;
    if (int error = files.StatTarget(at, path, &target)) {
      return NoSuchEntry(error) ? EntryState::kReplaceable : EntryState::kUnknown;
    }
    return target.regular() ? EntryState::kReplaceable : EntryState::kLeftAlone;
  }
  if (!info.regular() || (info.mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
    return EntryState::kLeftAlone;
  }
  const int error = files.CheckWritable(at, path);
  if (error == 0 || error == EROFS) return EntryState::kReplaceable;
  return error == EACCES ? EntryState::kLeftAlone : EntryState::kUnknown;
}

BoardDirectory::BoardDirectory() { set_files(PosixFiles()); }

BoardDirectory::BoardDirectory(const std::filesystem::path& root, FileSystem& files)
    : shown_(root) {
  // Through the file system itself: a test's twin counts the calls made on the board once open.
  int fd = -1;
  open_error_ = PosixFiles().OpenDirectory(AT_FDCWD, root, /*follow_links=*/true, &fd);
  if (open_error_ == 0) handle_ = OpenFile(PosixFiles(), fd);
  set_files(files);
  LookAtOperators();
}

BoardDirectory::BoardDirectory(OpenFile handle, std::filesystem::path shown, FileSystem& files)
    : handle_(std::move(handle)), open_error_(0), shown_(std::move(shown)) {
  set_files(files);
  LookAtOperators();
}

void BoardDirectory::StartCommand() {
  index_->Drop();
  LookAtOperators();
}

void BoardDirectory::LookAtOperators() {
  // Asked of the directory itself, not through a test's twin: the twin sees the board's own calls.
  FileStatus directory;
  if (handle() >= 0 && PosixFiles().StatOpen(handle(), &directory) == 0) {
    operators_ = BoardOperators(directory);
  }
}

namespace {

// A name directly in the directory: the only kind the listing holds.
bool SingleName(const std::filesystem::path& path) {
  const std::filesystem::path name = path.filename();
  return !name.empty() && name != "." && name != ".." && path.parent_path().empty() &&
         path.is_relative();
}

}  // namespace

int BoardDirectory::Made(int error, const std::filesystem::path& name) const {
  if (error == 0 && SingleName(name)) index_->Enter(name.string());
  return error;
}

int BoardDirectory::CreateExclusive(const std::filesystem::path& name, mode_t mode, int* fd) const {
  return Made(files_->CreateExclusive(handle(), name, mode, fd), name);
}

int BoardDirectory::Rename(const std::filesystem::path& from,
                           const std::filesystem::path& to) const {
  return Made(files_->Rename(handle(), from, to), to);
}

int BoardDirectory::RenameNoReplace(const std::filesystem::path& from,
                                    const std::filesystem::path& to) const {
  return Made(files_->RenameNoReplace(handle(), from, to), to);
}

int BoardDirectory::Unlink(const std::filesystem::path& name) const {
  const int error = files_->Unlink(handle(), name);
  if (error == 0 && SingleName(name)) index_->Strike(name.string());
  return error;
}

int BoardDirectory::LinkHere(int from_at, const std::filesystem::path& from,
                             const std::filesystem::path& to) const {
  return Made(files_->Link(from_at, from, handle(), to), to);
}

int BoardDirectory::MoveHere(int from_at, const std::filesystem::path& from,
                             const std::filesystem::path& to) const {
  return Made(files_->MoveOver(from_at, from, handle(), to), to);
}

int BoardDirectory::MoveAway(const std::filesystem::path& from, int to_at,
                             const std::filesystem::path& to) const {
  const int error = files_->MoveBetween(handle(), from, to_at, to);
  // The source is gone from here for good: no rename between two names of one file.
  if (error == 0 && SingleName(from)) index_->Strike(from.string());
  return error;
}

int BoardDirectory::OpenLockFile(const std::filesystem::path& name, mode_t mode, int* fd,
                                 bool* created) const {
  const int error = files_->OpenLockFile(handle(), name, mode, fd, created);
  return error == 0 && *created ? Made(error, name) : error;
}

int BoardDirectory::Entries(std::vector<std::string>* names) const {
  names->clear();
  if (int error = index_->Build(*files_, handle())) return error;
  *names = index_->Names();
  return 0;
}

int BoardDirectory::Spellings(std::string_view name, std::vector<std::string>* spellings) const {
  spellings->clear();
  if (int error = index_->Build(*files_, handle())) return error;
  *spellings = index_->Spellings(name);
  return 0;
}

int BoardDirectory::Open(const std::filesystem::path& given, BoardDirectory* board,
                         std::filesystem::path* refused_link, FileSystem& files) {
  const int error = OpenChecked(given, board, refused_link, files);
  if (error != 0) {
    *board = BoardDirectory();
    board->shown_ = given.empty() ? std::filesystem::path(".") : given;
    board->open_error_ = error;
  }
  return error;
}

int BoardDirectory::OpenChecked(const std::filesystem::path& given, BoardDirectory* board,
                                std::filesystem::path* refused_link, FileSystem& files) {
  std::deque<std::string> parts;
  PushParts(given.string(), &parts);
  int fd = -1;
  const bool absolute = !parts.empty() && parts.front() == "/";
  if (absolute) parts.pop_front();
  // The walk starts at the root or the working directory, which are the caller's own.
  if (int error = files.OpenDirectory(AT_FDCWD, absolute ? "/" : "", true, &fd)) return error;
  OpenFile current;
  if (int error = WalkDirectories(files, OpenFile(files, fd), /*start_is_board=*/false,
                                  absolute ? "/" : "", std::move(parts), &current, refused_link)) {
    return error;
  }
  std::filesystem::path shown = given;
  if (shown.empty()) {
    std::error_code unknown;
    shown = std::filesystem::current_path(unknown);
    if (unknown) shown = ".";
  }
  *board = BoardDirectory(std::move(current), std::move(shown), files);
  return 0;
}

int BoardDirectory::TakeOwnersRights() {
  if (open_error_ != 0) return open_error_;
  FileStatus directory;
  if (int error = files_->StatOpen(handle(), &directory)) return error;
  return rights_.TakeOwners(directory.owner, directory.group);
}

bool BoardDirectory::HasEntryAt(const std::filesystem::path& path) const {
  if (std::find(expected_.begin(), expected_.end(), path) != expected_.end()) return true;
  if (Leaving(path)) return false;
  const OperatorRights rights(path.is_absolute() ? &rights_ : nullptr);
  return rights.error() == 0 && HasEntry(*files_, handle(), path);
}

void BoardDirectory::Leave(const std::filesystem::path& path, const FileStatus& file) {
  Arrive(path);
  leaving_.push_back({path, file});
}

void BoardDirectory::Arrive(const std::filesystem::path& path) {
  std::erase_if(leaving_, [&path](const Left& left) { return left.path == path; });
}

void BoardDirectory::Expect(const std::filesystem::path& path) {
  Arrive(path);
  if (std::find(expected_.begin(), expected_.end(), path) == expected_.end()) {
    expected_.push_back(path);
  }
}

void BoardDirectory::Settle(const std::filesystem::path& path) { std::erase(expected_, path); }

bool BoardDirectory::Leaving(const std::filesystem::path& path) const {
  return std::any_of(leaving_.begin(), leaving_.end(),
                     [&path](const Left& left) { return left.path == path; });
}

int BoardDirectory::CheckPresent() const {
  if (open_error_ != 0) return open_error_;
  FileStatus status;
  if (int error = files_->StatOpen(handle(), &status)) return error;
  return status.links == 0 ? ENOENT : 0;
}

int BoardDirectory::GoneError() const {
  const int error = CheckPresent();
  if (error == 0) return 0;
  return error == ENOENT ? kDosPathNotFound : DosErrorFromErrno(error);
}

bool BoardDirectory::Contains(const std::filesystem::path& path) const {
  const std::filesystem::path name = path.filename();
  return !name.empty() && name != "." && name != ".." && path.parent_path().empty() &&
         path.is_relative();
}

void BoardDirectory::Hold(const std::filesystem::path& path) {
  for (const std::filesystem::path& held : held_) {
    if (held == path) return;
  }
  held_.push_back(path);
}

// The entry of `directory` that `spelling` names: its upper-case form, the spelling itself, or
// else the first (in byte order) of the entries whose names differ from it only in case.
std::optional<std::string> BoardDirectory::FindEntry(const std::filesystem::path& directory,
                                                     const std::string& spelling,
                                                     int* error) const {
  std::string upper = UpperCase(spelling);
  if (HasEntry(*files_, handle(), directory / upper)) return upper;
  if (HasEntry(*files_, handle(), directory / spelling)) return spelling;
  if (directory.empty()) return IndexedEntry(upper, spelling, error);
  std::vector<std::string> names;
  if (int failed = files_->ListDirectory(handle(), directory, &names)) {
    // A directory that is not there, not one, or not to be listed holds nothing to find; one that
    // fails part way may hold the very entry.
    if (failed != ENOENT && failed != ENOTDIR && failed != EACCES) *error = failed;
    return std::nullopt;
  }
  std::string match;
  for (std::string& name : names) {
    if (SameIgnoringCase(name, spelling) && (match.empty() || name < match)) {
      match = std::move(name);
    }
  }
  if (match.empty()) return std::nullopt;
  return match;
}

// The board directory's entry differing from `spelling` only in case, first in byte order, from
// the command's listing. Each is asked of the file system before it is given: another program may
// have removed it since the listing.
std::optional<std::string> BoardDirectory::IndexedEntry(const std::string& upper,
                                                        const std::string& spelling,
                                                        int* error) const {
  if (int failed = index_->Build(*files_, handle())) {
    if (failed != ENOENT && failed != ENOTDIR && failed != EACCES) *error = failed;
    return std::nullopt;
  }
  const std::vector<std::string> spellings = index_->Spellings(spelling);
  for (const std::string& name : spellings) {
    // The upper-case form and the spelling were found gone a moment ago.
    if (name != upper && name != spelling && HasEntry(*files_, handle(), name)) return name;
    index_->Strike(name);
  }
  return std::nullopt;
}

// The entry that `part` names as typed (code page 437 bytes), else as a Linux tool would have
// spelled those characters (UTF-8); `part` itself when neither names one. A held entry wins.
std::string BoardDirectory::HeldOrMatchingEntry(const std::filesystem::path& directory,
                                                const std::string& part, int* error) const {
  for (const std::filesystem::path& held : held_) {
    std::string name = held.filename().string();
    if (SameIgnoringCase(name, part) && directory / name == held) return name;
  }
  if (std::optional<std::string> entry = FindEntry(directory, part, error)) return *entry;
  if (*error != 0) return part;
  if (std::optional<std::string> utf8 = Utf8FileName(part)) {
    if (std::optional<std::string> entry = FindEntry(directory, *utf8, error)) return *entry;
  }
  return part;
}

std::filesystem::path BoardDirectory::Resolve(std::string_view dos_name, int* error) const {
  int failed = 0;
  std::string name(dos_name);
  for (char& c : name) {
    if (c == '\\') c = '/';
  }
  const OperatorRights rights(!name.empty() && name[0] == '/' ? &rights_ : nullptr);
  failed = rights.error();
  std::filesystem::path path =
      (!name.empty() && name[0] == '/') ? std::filesystem::path("/") : std::filesystem::path();
  std::size_t start = 0;
  while (start <= name.size() && failed == 0) {
    std::size_t end = name.find('/', start);
    if (end == std::string::npos) end = name.size();
    std::string part = name.substr(start, end - start);
    if (!part.empty() && part != ".") {
      path /= (part == "..") ? part : HeldOrMatchingEntry(path, part, &failed);
    }
    start = end + 1;
  }
  if (error != nullptr) *error = failed;
  return path;
}

int BoardDirectory::MayFollow(const std::filesystem::path& path, const FileStatus& link) const {
  if (link.owner == ::geteuid()) return 0;
  const std::filesystem::path directory = path.parent_path();
  if (directory.empty()) return MayFollowIn(*files_, handle(), /*is_board=*/true, link);
  FileStatus holder;
  if (int error = files_->StatTarget(handle(), directory, &holder)) return error;
  if (!SharedDirectory(holder)) return 0;
  return link.owner == holder.owner ? 0 : EACCES;
}

int BoardDirectory::OpenForReading(const std::filesystem::path& path, OpenFile* file,
                                   FileStatus* status) const {
  const OperatorRights rights(path.is_absolute() ? &rights_ : nullptr);
  if (rights.error() != 0) return rights.error();
  // The directories on the way are walked by descriptor, a symlink among them followed only as the
  // rule allows: the file opened lies in the very directory checked.
  const std::filesystem::path parent = path.parent_path();
  const std::filesystem::path leaf = path.filename();
  if (leaf.empty() || leaf == "." || leaf == "..") return EISDIR;
  OpenFile walked;
  int at = handle();
  if (!parent.empty()) {
    std::deque<std::string> parts;
    PushParts(parent.string(), &parts);
    const bool absolute = path.is_absolute();
    if (absolute) parts.pop_front();
    int fd = -1;
    if (int error =
            files_->OpenDirectory(absolute ? AT_FDCWD : handle(), absolute ? "/" : "", true, &fd)) {
      return error;
    }
    if (int error = WalkDirectories(*files_, OpenFile(*files_, fd), !absolute, parent,
                                    std::move(parts), &walked, nullptr)) {
      return error;
    }
    at = walked.fd();
  }

  // A board file is renamed over while it is read (by this program's commands, by doors): one
  // that changed between the look and the open is looked at again, a few times.
  constexpr int kTries = 8;
  for (int tries = 1;; ++tries) {
    FileStatus entry;
    if (int error = files_->StatEntry(at, leaf, &entry)) return error;
    FileStatus checked = entry;
    if (entry.link()) {
      if (int error = MayFollowIn(*files_, at, parent.empty(), entry)) return error;
      if (int error = files_->StatTarget(at, leaf, &checked)) return error;
    }
    // A pipe, device or socket is refused before it is opened.
    if (!checked.regular()) return EACCES;
    int fd = -1;
    if (int error = files_->OpenRead(at, leaf, entry.link(), &fd)) return error;
    OpenFile opened(*files_, fd);
    FileStatus got;
    if (int error = files_->StatOpen(fd, &got)) return error;
    // What was opened is what was checked: a file or link swapped in meanwhile is refused.
    bool same = got.regular() && got.SameFileAs(checked);
    if (same && entry.link()) {
      FileStatus again;
      if (int error = files_->StatEntry(at, leaf, &again)) return error;
      same = again.link() && again.SameFileAs(entry);
    }
    if (!same) {
      if (tries < kTries) continue;
      return EACCES;
    }
    *file = std::move(opened);
    *status = got;
    return 0;
  }
}

bool BoardDirectory::Exists(std::string_view dos_name) const {
  int error = 0;
  const std::filesystem::path path = Resolve(dos_name, &error);
  return error == 0 && HasEntryAt(path);
}

bool BoardDirectory::SameFile(std::string_view a, std::string_view b) const {
  int error_a = 0;
  int error_b = 0;
  const std::filesystem::path path_a = Resolve(a, &error_a);
  const std::filesystem::path path_b = Resolve(b, &error_b);
  auto stat = [this](const std::filesystem::path& path, FileStatus* status) {
    if (Leaving(path)) return false;
    const OperatorRights rights(path.is_absolute() ? &rights_ : nullptr);
    return rights.error() == 0 && files_->StatTarget(handle(), path, status) == 0;
  };
  FileStatus status_a;
  FileStatus status_b;
  return error_a == 0 && error_b == 0 && stat(path_a, &status_a) && stat(path_b, &status_b) &&
         status_a.SameFileAs(status_b);
}

bool BoardDirectory::CanRead(std::string_view dos_name) const {
  int error = 0;
  const std::filesystem::path path = Resolve(dos_name, &error);
  if (error != 0 || Leaving(path)) return false;
  OpenFile file;
  FileStatus status;
  return OpenForReading(path, &file, &status) == 0;
}

bool BoardDirectory::SameName(std::string_view a, std::string_view b) const {
  int error = 0;
  const std::filesystem::path path_a = Resolve(a, &error);
  if (error != 0) return false;
  return path_a == Resolve(b, &error) && error == 0;
}

bool BoardDirectory::Replaceable(std::string_view dos_name) const {
  int error = 0;
  const std::filesystem::path path = Resolve(dos_name, &error);
  if (error != 0) return false;
  if (Leaving(path)) return true;
  const OperatorRights rights(path.is_absolute() ? &rights_ : nullptr);
  if (rights.error() != 0) return false;
  return !HasEntry(*files_, handle(), path) ||
         (!IsSpecialFile(*files_, handle(), path) && !IsReadOnly(*files_, handle(), path));
}

}  // namespace kesmor
