// The twenty slot descriptions of KESMOR.DAT, each 30 bytes, and their reading and writing.
#ifndef KESMOR_BOARD_BULLETIN_TABLE_H_
#define KESMOR_BOARD_BULLETIN_TABLE_H_

#include <array>
#include <string>
#include <string_view>

#include "base/board_names.h"
#include "store/board_work.h"
#include "store/dos_text_file.h"

namespace kesmor {

inline constexpr std::size_t kDescriptionLength = 30;
// A free slot holds exactly this text.
inline constexpr std::string_view kEmptySlotMarker = "..............................";

// The twenty slot descriptions, numbered 1 to 20. Each holds exactly 30 bytes (code page 437).
class BulletinTable {
 public:
  BulletinTable();

  // Slot n's description, n from 1 to 20.
  const std::string& slot(int n) const { return slots_.at(n - 1); }
  // Stores the first 30 bytes of the text, padded with spaces to 30.
  void SetSlot(int n, std::string_view description);
  bool IsFree(int n) const { return slot(n) == kEmptySlotMarker; }

  bool operator==(const BulletinTable&) const = default;

 private:
  std::array<std::string, kSlotCount> slots_;
};

// Pads a description with spaces on the right to 30 bytes, or keeps its first 30.
std::string PadDescription(std::string_view text);

// Reads slot n's line from the open data file: its first 30 bytes, padded. Ends the program
// through FatalError on a read error.
void LoadSlot(DosTextFile& data_file, int n, BulletinTable& table);

// Re-creates KESMOR.DAT as 20 lines of 30 bytes and CR LF (640 bytes) and leaves it open in
// `data_file`. The old file stays whole until the new one is complete; a read-only KESMOR.DAT
// ends the program with error 5. With `work` the flush is its (BoardWork::Flush): a running unit
// keeps the old file first.
void WriteBulletinTable(const BoardDirectory& board, const BulletinTable& table,
                        DosTextFile& data_file, BoardWork* work = nullptr);

}  // namespace kesmor

#endif  // KESMOR_BOARD_BULLETIN_TABLE_H_
