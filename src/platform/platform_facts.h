// What the video BIOS, the BIOS data area and the processor would tell a PC program at start.
#ifndef KESMOR_PLATFORM_PLATFORM_FACTS_H_
#define KESMOR_PLATFORM_PLATFORM_FACTS_H_

#include <cstdint>
#include <optional>
#include <string>

namespace kesmor {

// What the video BIOS, the BIOS data area and the processor would tell a PC program at start-up.
// The real platform fills it from the terminal (mode 3 with colours, 7 without; a VGA colour
// display; no snow; an 80386-class processor). Tests supply other facts to reach every branch of
// the video detection.
struct PlatformFacts {
  // Video BIOS function 0Fh.
  uint8_t video_mode = 3;
  uint8_t screen_columns = 80;
  uint8_t active_page = 0;
  // System model byte at F000:FFFE (FCh: an AT).
  uint8_t machine_id = 0xFC;
  // Function 15h on machines with model byte F9h: the physical display's identification word.
  std::optional<uint16_t> physical_display_id;
  // Function 30h: the 3270 configuration table, when one is returned.
  struct Table3270 {
    uint8_t display = 0xFF;  // offset 2
    uint8_t flags = 0;       // offset 6
  };
  std::optional<Table3270> table_3270;
  // Function 1Ah subfunction 0: the active display combination code (8: VGA with colour display).
  std::optional<uint8_t> display_combination = 8;
  // Function 12h subfunction 10h: EGA information, when an EGA answers.
  struct EgaInformation {
    bool monochrome = false;
    bool memory_64k = false;
  };
  std::optional<EgaInformation> ega;
  // BIOS data area.
  uint8_t rows_minus_one = 24;       // 0040:0084
  uint8_t character_height = 16;     // 0040:0085
  uint8_t ega_miscellaneous = 0x60;  // 0040:0087
  uint16_t cursor_shape = 0x0607;    // 0040:0060, the operator's cursor before the program starts
  uint16_t page_length = 4096;       // 0040:004C
  // Processor class as the flags register test finds it: 0 8086, 1 80186, 2 80286, 3 80386+.
  uint8_t cpu_class = 3;
  // The 8 bytes at F000:800C.
  std::string bios_signature;
  // Video buffer function FEh: the segment and offset it returns for VideoSegment:0 (a segment
  // different from VideoSegment means a multitasker's shadow buffer).
  std::optional<uint16_t> shadow_segment;
  uint16_t shadow_offset = 0;
  // The graphics library's adapter detection: a monochrome adapter (Hercules or a monochrome EGA).
  bool monochrome_adapter = false;
  // Index (1 to 9) of a driver or font registration the graphics library refuses, if any.
  std::optional<int> refused_registration;
};

}  // namespace kesmor

#endif  // KESMOR_PLATFORM_PLATFORM_FACTS_H_
