// Feeds arbitrary bytes to the readers of KESMOR.DAT and KESMOR.CFG: whatever the file holds,
// every slot must come out as exactly 30 bytes, the title as 30, the colours as at most 255, and
// a save must give 640 bytes.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "base/program_end.h"
#include "board/bulletin_table.h"
#include "board/configuration.h"

namespace {

// One board directory for every run, emptied at the start: the fuzzer ends without running
// clean-up code, so this leaves at most one directory behind.
const std::filesystem::path& Board() {
  static const std::filesystem::path path = [] {
    std::filesystem::path board = std::filesystem::temp_directory_path() / "kesmor-fuzz-board";
    std::error_code ec;
    std::filesystem::remove_all(board, ec);
    if (!std::filesystem::create_directory(board, ec)) std::abort();
    return board;
  }();
  return path;
}

void Write(const std::string& name, const uint8_t* data, size_t size) {
  std::ofstream out(Board() / name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kesmor::BoardDirectory board(Board());
  Write("KESMOR.DAT", data, size);
  Write("KESMOR.CFG", data, size);

  kesmor::DosTextFile file;
  if (file.OpenRead(board, "KESMOR.DAT") != 0) std::abort();
  kesmor::BulletinTable table;
  for (int n = 1; n <= kesmor::kSlotCount; ++n) {
    kesmor::LoadSlot(file, n, table);
    if (table.slot(n).size() != kesmor::kDescriptionLength) std::abort();
  }
  kesmor::WriteBulletinTable(board, table, file);
  if (file.Close() != 0 || std::filesystem::file_size(Board() / "KESMOR.DAT") != 640) std::abort();

  kesmor::Configuration config = kesmor::ReadConfiguration(board);
  if (config.menu_title.size() != 30 || config.frame_color.size() > 255 ||
      config.panel_color.size() > 255) {
    std::abort();
  }
  return 0;
}
