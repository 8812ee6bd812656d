#ifndef KESMOR_STORE_UNIT_JOURNAL_H_
#define KESMOR_STORE_UNIT_JOURNAL_H_

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/file_system.h"

namespace kesmor {

// One line of a unit's journal. Names are entries of the board directory.
struct JournalRecord {
  enum class Kind {
    kKept,       // `name` is about to be renamed to `kept`, which holds its original from then on
    kSetAside,   // as kKept, but `kept` returns to `name` when the unit commits too
    kNew,        // `name` does not exist and is about to be created
    kCommitted,  // the unit is done: its kept originals may go
  };
  Kind kind;
  std::string name;
  std::string kept;

  bool operator==(const JournalRecord&) const = default;
};

// A running unit's journal: a file in the board directory (HiddenKind::kJournal, created
// exclusively under the next free number), made on the first record. Every record is appended and
// synced before the change it announces, so whatever stops the program, the journal names every
// change made. All calls give 0 or an errno value.
class UnitJournal {
 public:
  UnitJournal(FileSystem& files, std::filesystem::path directory)
      : files_(files), directory_(std::move(directory)) {}
  ~UnitJournal();
  UnitJournal(const UnitJournal&) = delete;
  UnitJournal& operator=(const UnitJournal&) = delete;

  // After a failed append every later one fails too (EIO): the unit must not go on.
  int Append(const JournalRecord& record);
  // Several records in one write and one sync.
  int Append(const std::vector<JournalRecord>& records);
  // Closes and removes the journal (nothing when none was made).
  int Remove();
  // Forgets the journal without removing it: it is left for the next start to finish.
  void Abandon();
  bool made() const { return !path_.empty(); }
  const std::filesystem::path& path() const { return path_; }

 private:
  int AppendLine(std::string bytes);

  FileSystem& files_;
  std::filesystem::path directory_;
  std::filesystem::path path_;
  int fd_ = -1;
  bool broken_ = false;
};

// A journal's bytes as a line of text each record gives.
std::string JournalLine(const JournalRecord& record);
// The records of a journal's bytes. A last line without its line end (or a journal written only
// in part) was never synced, so the change it announced was never made: it is left out. Anything
// else out of shape gives nullopt.
std::optional<std::vector<JournalRecord>> ParseJournal(std::string_view bytes);

}  // namespace kesmor

#endif  // KESMOR_STORE_UNIT_JOURNAL_H_
