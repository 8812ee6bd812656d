// Builds both menus from arbitrary settings and descriptions (anything the readers and the line
// input can store: any bytes but CR, which always ends a line): BULLETIN.BBS has 15 lines and
// BULLETIN.CLR 16, no line holds a CR or is longer than 255 bytes, so each file is exactly its
// lines and their CR LF; the plain menu shows every description as stored.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "board/bulletin_table.h"
#include "board/configuration.h"
#include "board/menu_files.h"

namespace {

std::string WithoutCr(std::string text) {
  for (char& c : text) {
    if (c == '\r') c = ' ';
  }
  return text;
}

void CheckShape(const std::vector<std::string>& lines, std::size_t count) {
  if (lines.size() != count) std::abort();
  for (const std::string& line : lines) {
    if (line.size() > 255 || line.find('\r') != std::string::npos) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  kesmor::Configuration config;
  config.ansi_files = in.ConsumeBool();
  config.framed_menu = in.ConsumeBool();
  config.menu_title = kesmor::PadDescription(WithoutCr(in.ConsumeBytesAsString(30)));
  config.frame_color = WithoutCr(in.ConsumeRandomLengthString(255));
  config.panel_color = WithoutCr(in.ConsumeRandomLengthString(255));
  kesmor::BulletinTable table;
  for (int n = 1; n <= kesmor::kSlotCount && in.remaining_bytes() > 0; ++n) {
    table.SetSlot(n, WithoutCr(in.ConsumeRandomLengthString(30)));
  }

  const std::vector<std::string> plain = kesmor::PlainMenuLines(config, table);
  CheckShape(plain, 15);
  std::string menu;
  for (const std::string& line : plain) menu += line + "\r\n";
  for (int n = 1; n <= kesmor::kSlotCount; ++n) {
    if (menu.find(table.slot(n)) == std::string::npos) std::abort();
  }
  CheckShape(kesmor::AnsiMenuLines(config, table), 16);
  return 0;
}
