// A running unit's journal: its records, written and synced before each change, and read back.
#ifndef KESMOR_STORE_UNIT_JOURNAL_H_
#define KESMOR_STORE_UNIT_JOURNAL_H_

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/board_directory.h"
#include "store/file_system.h"

namespace kesmor {

// One line of a unit's journal. Names are entries of the board directory.
struct JournalRecord {
  enum class Kind {
    kKept,  // `name` is about to be renamed to `kept`, which holds its original from then on
    kKeptToReturn,  // as kKept, but `kept` returns to `name` when the unit commits too
    kNew,           // `name` does not exist and is about to be created
    kCommitted,     // the unit is done: its kept originals may go
    // The unit's history entry, written with the commit record: its `number`, `time` (seconds
    // since 1970), the user who ran it (`owner`), the `bytes` its originals keep, the entry it
    // `undoes` (0: none), its `slots` (bit n-1 for slot n) and what it was (`text`). A unit whose
    // originals were more than the history's byte bound leaves a marker: its entry keeps no
    // original (`bytes` 0) and gives the bytes they took (`size`) and the bound then (`bound`).
    kEntry,
    // What the unit left under `name`, written with the commit record: nothing (`absent`), or the
    // file `inode` of `size` bytes last changed at `modified_ns`.
    kLeft,
    // `name`, free, is about to be filled with the original entry `number` of the history keeps
    // of it (an undo), of `owner` and `mode`: a rollback returns it there, that file only.
    kRestored,
    // The history entry `number` goes with this unit's commit, to keep the history in its bounds.
    kDrop,
    // `name`, whose original is kept, goes once the unit commits (written with the commit record):
    // until then it holds its file, so that no reader finds it missing while the unit may still be
    // put back.
    kGone,
  };
  Kind kind;
  std::string name;
  std::string kept;
  // For kKept, kKeptToReturn and kRestored: the owner and mode (type and permission bits, as lstat
  // gives them) of the original, so that only that file is ever taken for it.
  uid_t owner = 0;
  mode_t mode = 0;
  // For kEntry, kLeft, kRestored and kDrop, as each says.
  std::uint64_t number = 0;
  std::int64_t time = 0;
  std::uint64_t bytes = 0;
  std::uint64_t undoes = 0;
  std::uint32_t slots = 0;
  std::string text = {};
  bool absent = false;
  std::uint64_t inode = 0;
  std::uint64_t size = 0;
  std::int64_t modified_ns = 0;
  std::uint64_t bound = 0;

  bool operator==(const JournalRecord&) const = default;
};

// The most a journal may hold. A unit's journal is a few hundred bytes; a larger file is not one
// the program wrote and is refused unread.
inline constexpr std::uint64_t kMaxJournalSize = std::uint64_t{64} * 1024;

// A running unit's journal: a file in the board directory (HiddenKind::kJournal, created
// exclusively under the next free number), made on the first record. Its header carries a random
// number of its own (getrandom), and every record a checksum over that number and the record, so
// that records of any other journal never pass for its own. Every record is appended and synced
// before the change it announces, so whatever stops the program, the journal names every change
// made. All calls give 0 or an errno value.
class UnitJournal {
 public:
  // The journal is made in the board directory, shared as its operators share the board's files.
  // While it is open it holds a write lock on itself (FileSystem::LockFile), so that another
  // program tells a unit still at work (TestForLock) from one a stopped run left.
  explicit UnitJournal(const BoardDirectory& board)
      : board_(board), files_(board.files()), at_(board.handle()), operators_(board.operators()) {}
  ~UnitJournal();
  UnitJournal(const UnitJournal&) = delete;
  UnitJournal& operator=(const UnitJournal&) = delete;

  // After a failed append every later one fails too (EIO): the unit must not go on. When every
  // journal name up to kHiddenNameTries is taken the first append gives EEXIST, and `taken()` is
  // the last name tried.
  int Append(const JournalRecord& record);
  // Several records in one write and one sync.
  int Append(const std::vector<JournalRecord>& records);
  // Closes and removes the journal (nothing when none was made).
  int Remove();
  // Forgets the journal without removing it: it is left for the next start to finish.
  void Abandon();
  bool made() const { return !path_.empty(); }
  const std::filesystem::path& path() const { return path_; }
  const std::filesystem::path& taken() const { return taken_; }

 private:
  int AppendLine(std::string bytes);

  const BoardDirectory& board_;
  FileSystem& files_;
  int at_;
  const BoardOperators& operators_;
  std::filesystem::path path_;
  std::filesystem::path taken_;
  std::uint64_t nonce_ = 0;
  int fd_ = -1;
  bool broken_ = false;
};

// A journal's first line, holding its random number.
std::string JournalHeader(std::uint64_t nonce);
// The line a record gives in the journal whose header holds `nonce`, its checksum included.
std::string JournalLine(const JournalRecord& record, std::uint64_t nonce);

// The records of a journal's bytes. A last line that is torn (no line end, or a checksum that
// does not match) was never synced, so the change it announced was never made: it is left out;
// so is a header written only in part. A bad header, a bad checksum on any other line or a line
// out of shape gives nullopt.
std::optional<std::vector<JournalRecord>> ParseJournal(std::string_view bytes);

// Reads the journal under `path` in the open directory `at` (never through a symlink) into `bytes`,
// a bounded buffer: a file that is not regular gives EACCES, one larger than kMaxJournalSize EFBIG
// before a byte is read. `status` is what the open file is (its owner and mode). Every call goes
// through `files`.
int ReadJournal(FileSystem& files, int at, const std::filesystem::path& path, FileStatus* status,
                std::string* bytes);

}  // namespace kesmor

#endif  // KESMOR_STORE_UNIT_JOURNAL_H_
