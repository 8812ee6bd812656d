// The video detection: the display type, its mode, its segments and cursor, as a PC tells them.
#ifndef KESMOR_SCREEN_VIDEO_H_
#define KESMOR_SCREEN_VIDEO_H_

#include <cstdint>

namespace kesmor {

struct PlatformFacts;
struct ScreenContext;

// Display types as the video detection names them.
inline constexpr uint8_t kDisplayMonochrome = 1;  // MDA
inline constexpr uint8_t kDisplayColour = 2;      // CGA
inline constexpr uint8_t kDisplayEgaColour = 4;
inline constexpr uint8_t kDisplayEgaMonochrome = 5;
inline constexpr uint8_t kDisplayVgaFirst = 7;  // 7 and up: VGA or MCGA combination codes

inline constexpr uint16_t kMonochromeSegment = 0xB000;
inline constexpr uint16_t kColourSegment = 0xB800;

// What the video detection found and where direct writes go now. Segments stand for places in the
// screen memory: PageBase is the start of display page 0, and a write buffer at BufferSegment lies
// (BufferSegment - PageBase) * 16 bytes into it.
struct VideoState {
  uint8_t video_mode = 3;
  uint8_t screen_columns = 80;
  uint8_t screen_rows = 25;
  uint8_t machine_id = 0;
  uint8_t display_type = kDisplayColour;
  uint16_t video_segment = kColourSegment;
  uint16_t page_base = kColourSegment;
  uint16_t buffer_segment = kColourSegment;
  uint16_t buffer_offset = 0;
  uint8_t write_page = 0;
  uint8_t max_page = 3;
  // Byte offset, from the write buffer's start, just behind the last cell written or filled.
  uint16_t write_position = 0;
  bool snow_check = false;
  bool snow_check_default = false;
  uint8_t cpu_class = 0;
  uint16_t initial_cursor_shape = 0x0607;
  uint16_t normal_cursor_shape = 0x0607;
  bool shadow_buffer_active = false;
  // What the detection told the BIOS: cursor emulation switched on (VGA), and the BIOS data area's
  // EGA byte at 0040:0087 as it leaves it.
  bool cursor_emulation = false;
  uint8_t ega_miscellaneous = 0;
  // The BIOS's page length in bytes (0040:004C).
  uint16_t page_length = 4096;
};

// Fills screen.video from the platform facts: the mode and geometry active at start-up, the
// display type, the pages, the snow decision, the cursor shapes (InitialCursorShape among them)
// and the processor class. Never fails.
void DetectVideo(ScreenContext& screen);

// The processor class the facts report: 0 8086/8088, 1 80186/80188, 2 80286, 3 80386 or later
// (anything above 3 counts as 3).
uint8_t CpuClass(const PlatformFacts& facts);

// Switches SnowCheck and its start-up default off when the BIOS is one known to need no retrace
// waits; does nothing when SnowCheck is already off.
void CheckSnowFreeBios(ScreenContext& screen);

// Redirects writes into a multitasker's shadow buffer when one answers (ShadowBufferActive on,
// SnowCheck off); otherwise ShadowBufferActive is off and nothing else changes.
void QueryShadowBuffer(ScreenContext& screen);

}  // namespace kesmor

#endif  // KESMOR_SCREEN_VIDEO_H_
