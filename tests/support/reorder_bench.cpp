/*
 * Sets up a board with recognisable bulletin files, listens to the file work done on it, and
 * compares the result with an expected layout. File contents are built from the bulletin's name,
 * so ExpectBoard can rebuild them and see which file ended up in which slot. The bench stands in
 * as the program's progress observer, forwarding each call before it records anything.
 */
#include "support/reorder_bench.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace kesmor::testing {

std::string PlainContent(std::string_view bulletin) {
  return "Plain text of " + std::string(bulletin) + "\r\n";
}

std::string AnsiContent(std::string_view bulletin) {
  return "\x1b[1;33mANSI text of " + std::string(bulletin) + "\r\n";
}

std::filesystem::path StorageBase(BoardStorage storage) {
  std::error_code ec;
  if (storage == BoardStorage::kMemory && std::filesystem::is_directory("/dev/shm", ec) &&
      ::access("/dev/shm", W_OK) == 0) {
    return "/dev/shm";
  }
  return std::filesystem::temp_directory_path();
}

// The TempBoard base is built before the members, so board_path() already names a real directory
// when program_ is made from it. Every slot is freed in the table only; no KESMOR.DAT is written
// here.
ReorderBench::ReorderBench(bool ansi_files, BoardStorage storage)
    : TempBoard(StorageBase(storage)),
      program_(platform_.platform(), BoardDirectory(board_path())) {
  program_.session.config.ansi_files = ansi_files;
  for (int n = 1; n <= kSlotCount; ++n) program_.session.table.SetSlot(n, kEmptySlotMarker);
  platform_.screen.Fill(' ', 0x07);
  platform_.screen.set_cursor_shape(kHiddenCursorShape);
  program_.session.work.set_progress(this);
}

// Hands progress back to the program's own observer, so the work no longer refers to the bench
// while its members are destroyed.
ReorderBench::~ReorderBench() {
  program_.session.work.set_progress(&program_.progress);
  (void)program_.session.data_file.Close();
}

void ReorderBench::PutBulletin(int n, std::string_view description) {
  program_.session.table.SetSlot(n, description);
  PutFilesUnderFreeSlot(n, description);
}

// Leaves the table alone, so the slot stays as it was. Each temporary stream closes at the end of
// its statement, which puts the bytes in the file before the next step.
void ReorderBench::PutFilesUnderFreeSlot(int n, std::string_view bulletin) {
  const std::string number = std::to_string(n);
  std::ofstream(board_path() / ("BULLET" + number + ".BBS"), std::ios::binary)
      << PlainContent(bulletin);
  std::ofstream(board_path() / ("BULLET" + number + ".CLR"), std::ios::binary)
      << AnsiContent(bulletin);
}

// "x.x" fills slots 1 and 3. A '.' is skipped rather than cleared, so a slot filled earlier stays
// in use.
void ReorderBench::PutPattern(std::string_view pattern) {
  for (int n = 1; n <= kSlotCount && n <= static_cast<int>(pattern.size()); ++n) {
    if (pattern[n - 1] == 'x') PutBulletin(n, "Bulletin " + std::to_string(n));
  }
}

// Emptying the outcomes also restarts the count that BreakAfterSteps is compared with; the limit
// itself is kept.
void ReorderBench::ClearSteps() {
  outcomes_.clear();
  hidden_at_steps_ = true;
}

void ReorderBench::FileWorkAdvanced(const FileWork& work, std::uint64_t done, std::uint64_t total) {
  program_.progress.FileWorkAdvanced(work, done, total);
}

void ReorderBench::FileWorkEnded(const FileWork& work, WorkOutcome outcome) {
  program_.progress.FileWorkEnded(work, outcome);
  outcomes_.push_back(outcome);
  // Looked at after the forwarded call, so this sees the cursor as the progress line left it. One
  // visible cursor keeps the flag false until ClearSteps.
  if (platform_.screen.cursor_visible()) hidden_at_steps_ = false;
  if (break_after_ != 0 && outcomes_.size() == break_after_) platform_.keyboard.RaiseBreak();
}

std::string DataFileBytes(const BulletinTable& table) {
  std::string bytes;
  for (int n = 1; n <= kSlotCount; ++n) bytes += table.slot(n) + "\r\n";
  return bytes;
}

std::vector<int> PatternBulletins(std::string_view pattern) {
  std::vector<int> bulletins;
  for (int n = 1; n <= kSlotCount && n <= static_cast<int>(pattern.size()); ++n) {
    // "x.x" gives 1, 0, 3.
    bulletins.push_back(pattern[n - 1] == 'x' ? n : 0);
  }
  return bulletins;
}

std::vector<int> Numbers(int from, int to) {
  std::vector<int> numbers;
  for (int n = from; n <= to; ++n) numbers.push_back(n);
  return numbers;
}

std::string BulletinName(int k) { return "Bulletin " + std::to_string(k); }

namespace {

int BulletinAt(const std::vector<int>& ids, int n) {
  return n <= static_cast<int>(ids.size()) ? ids[n - 1] : 0;
}

}  // namespace

std::string SlotDescription(const std::vector<int>& plain, int n) {
  const int k = BulletinAt(plain, n);
  if (k == 0) return std::string(kEmptySlotMarker);
  std::string description = BulletinName(k);
  description.resize(kDescriptionLength, ' ');
  return description;
}

// Both lists hold bulletin numbers by slot, kept apart because .BBS and .CLR files may move
// separately. KESMOR.DAT must already have been saved, since its bytes are compared too.
void ExpectBoard(const ReorderBench& bench, const std::vector<int>& plain,
                 const std::vector<int>& ansi) {
  std::string data_file;
  std::vector<std::string> names = {"KESMOR.DAT"};
  for (int n = 1; n <= kSlotCount; ++n) {
    SCOPED_TRACE("slot " + std::to_string(n));
    const std::string number = std::to_string(n);
    const std::string description = SlotDescription(plain, n);
    if (int k = BulletinAt(plain, n); k != 0) {
      EXPECT_EQ(bench.ReadFile("BULLET" + number + ".BBS"), PlainContent(BulletinName(k)));
      names.push_back("BULLET" + number + ".BBS");
    }
    if (int k = BulletinAt(ansi, n); k != 0) {
      EXPECT_EQ(bench.ReadFile("BULLET" + number + ".CLR"), AnsiContent(BulletinName(k)));
      names.push_back("BULLET" + number + ".CLR");
    }
    EXPECT_EQ(bench.program().session.table.slot(n), description);
    data_file += description + "\r\n";
  }
  EXPECT_EQ(bench.ReadFile("KESMOR.DAT"), data_file);
  // Names were gathered in slot order, but FileNames sorts them as text, where BULLET10.BBS comes
  // before BULLET2.BBS.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(bench.FileNames(), names);
}

}  // namespace kesmor::testing
