#include "board/bulletin_table.h"

#include "base/program_end.h"

namespace kesmor {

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
          FailurePlace{part::kDataFile, static_cast<uint16_t>(step::kRead | n)});
  table.SetSlot(n, line);
}

void WriteBulletinTable(const BoardDirectory& board, const BulletinTable& table,
                        DosTextFile& data_file, ReplaceObserver* observer) {
  auto place = [](uint16_t step) { return FailurePlace{part::kDataFile, step}; };
  CheckIo(data_file.Close(), place(step::kClose));
  CheckIo(data_file.Create(board, kDataFileName, observer), place(step::kCreate));
  for (int n = 1; n <= kSlotCount; ++n) {
    CheckIo(data_file.WriteLine(table.slot(n)), place(static_cast<uint16_t>(step::kWrite | n)));
  }
  CheckIo(data_file.Flush(), place(step::kFlush));
}

}  // namespace kesmor
