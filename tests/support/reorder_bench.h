#ifndef KESMOR_TESTS_SUPPORT_REORDER_BENCH_H_
#define KESMOR_TESTS_SUPPORT_REORDER_BENCH_H_

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "operations/program.h"
#include "store/board_work.h"
#include "support/headless.h"

namespace kesmor::testing {

// The contents the bench gives a bulletin's files: distinct for every bulletin and kind, so a test
// can tell where each file went.
std::string PlainContent(std::string_view bulletin);
std::string AnsiContent(std::string_view bulletin);

// Where a bench keeps its board: the system's temporary directory, or memory (/dev/shm where the
// machine has it) for long runs, where syncing every copy to disk would only cost time.
enum class BoardStorage { kDisk, kMemory };

// The directory a board of that storage is made in.
std::filesystem::path StorageBase(BoardStorage storage);

// A program on a board in a temporary directory, set up as the command loop leaves it (screen
// blank, cursor hidden), for calling one operation at a time. It hears every step of file work as
// the progress observer does (passing it on to the screen's progress line) and records its
// outcome, and whether the cursor was hidden when it ended.
class ReorderBench : public TempBoard, public ProgressObserver {
 public:
  explicit ReorderBench(bool ansi_files, BoardStorage storage = BoardStorage::kDisk);
  ~ReorderBench() override;

  // Slot n in use: the description and both files, with the contents of PlainContent and
  // AnsiContent for that description.
  void PutBulletin(int n, std::string_view description);
  // Slot n free but holding files of the given bulletin, as Add leaves it after an empty
  // description.
  void PutFilesUnderFreeSlot(int n, std::string_view bulletin);
  // Slots 1 to 20 described by their letter: 'x' in use ("Bulletin <n>"), '.' free.
  void PutPattern(std::string_view pattern);

  Program& program() { return program_; }
  const Program& program() const { return program_; }
  WatchedKeyboard& keyboard() { return platform_.keyboard; }
  ScreenMemory& screen() { return platform_.screen; }
  EventLog& log() { return platform_.log; }

  // The outcome of each step run, in order.
  const std::vector<WorkOutcome>& outcomes() const { return outcomes_; }
  bool cursor_hidden_at_every_step() const { return hidden_at_steps_; }
  void ClearSteps();
  // Raises a keyboard break as soon as the given number of steps has run.
  void BreakAfterSteps(std::size_t count) { break_after_ = count; }

  void FileWorkAdvanced(const FileWork& work, std::uint64_t done, std::uint64_t total) override;
  void FileWorkEnded(const FileWork& work, WorkOutcome outcome) override;

 private:
  HeadlessPlatform platform_;
  Program program_;
  std::vector<WorkOutcome> outcomes_;
  bool hidden_at_steps_ = true;
  std::size_t break_after_ = 0;
};

// The KESMOR.DAT a table saves as: each slot's 30 bytes and CR LF.
std::string DataFileBytes(const BulletinTable& table);

// The bulletin PutPattern puts in each slot of the pattern (0 for a free slot): with AnsiFiles off
// every .CLR file stays where the pattern put it.
std::vector<int> PatternBulletins(std::string_view pattern);

// from, from + 1, ..., to.
std::vector<int> Numbers(int from, int to);

// "Bulletin <k>", the description PutPattern gives bulletin k.
std::string BulletinName(int k);

// Slot n's description, 30 bytes, on a board holding bulletin plain[n - 1] in slot n (0 or past
// the end: free).
std::string SlotDescription(const std::vector<int>& plain, int n);

// Expects the board to hold bulletin plain[n - 1] in slot n (description, KESMOR.DAT line and
// .BBS file; 0 or past the end: free, no .BBS) and the .CLR file of bulletin ansi[n - 1], with no
// other file on the board: no work file, nothing kept aside.
void ExpectBoard(const ReorderBench& bench, const std::vector<int>& plain,
                 const std::vector<int>& ansi);

}  // namespace kesmor::testing

#endif  // KESMOR_TESTS_SUPPORT_REORDER_BENCH_H_
