// Feeds arbitrary bytes to the reader of a unit's journal: whatever the file holds, the records it
// gives (when it gives any) name no path outside the board directory, and written again under
// their own header they read back the same.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/unit_journal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::optional<std::vector<kesmor::JournalRecord>> records = kesmor::ParseJournal(bytes);
  if (!records) return 0;
  std::string again = kesmor::JournalHeader(42);
  for (const kesmor::JournalRecord& record : *records) {
    for (const std::string& name : {record.name, record.kept}) {
      if (name.find('/') != std::string::npos || name == "." || name == "..") std::abort();
    }
    again += kesmor::JournalLine(record, 42);
  }
  if (kesmor::ParseJournal(again) != records) std::abort();
  return 0;
}
