// The bulletin table: its slots padded to 30 bytes, loaded line by line, written whole.
#include "board/bulletin_table.h"

#include "base/program_end.h"

namespace kesmor {

// Keeps each slot at exactly 30 bytes by passing stored text through PadDescription, so the table
// goes out as fixed-width lines. Slots start as 30 spaces, which IsFree does not take for free:
// only the dots count.
BulletinTable::BulletinTable() { slots_.fill(std::string(kDescriptionLength, ' ')); }

std::string PadDescription(std::string_view text) {
  std::string padded(text.substr(0, kDescriptionLength));
  padded.resize(kDescriptionLength, ' ');
  return padded;
}

void BulletinTable::SetSlot(int n, std::string_view description) {
  slots_.at(n - 1) = PadDescription(description);
}

void LoadSlot(DosTextFile& data_file, int n, BulletinTable& table) {
  std::string line;
  CheckIo(data_file.ReadLine(kDescriptionLength, &line),
          PlaceSeries(part::kDataFile, step::kRead).at(n));
  // A short line is filled up: "ABC" becomes ABC and 27 spaces, and an empty line becomes 30
  // spaces, a slot in use.
  table.SetSlot(n, line);
}

void WriteBulletinTable(const BoardDirectory& board, const BulletinTable& table,
                        DosTextFile& data_file, BoardWork* work) {
  // The same object is about to create the new file, so the one it holds is closed first.
  CheckIo(data_file.Close(), Place(part::kDataFile, step::kClose));
  CheckIo(data_file.Create(board, kDataFileName), Place(part::kDataFile, step::kCreate));
  for (int n = 1; n <= kSlotCount; ++n) {
    CheckIo(data_file.WriteLine(table.slot(n)), PlaceSeries(part::kDataFile, step::kWrite).at(n));
  }
  CheckIo(work != nullptr ? work->Flush(data_file) : data_file.Flush(),
          Place(part::kDataFile, step::kFlush));
}

}  // namespace kesmor
