// The video detection: the adapter, the processor class, snow and the shadow buffer.
#include "screen/video.h"

#include <string_view>

#include "screen/screen_context.h"

namespace kesmor {
namespace {

// Builds the video state in steps: defaults from the video mode, corrections for the machine or
// adapter, then the rows and cursor shapes that depend on the corrected display type. DetectVideo
// replaces screen.video as a whole. CheckSnowFreeBios and QueryShadowBuffer adjust that stored
// state, so they have to run after it or their changes are lost.
constexpr uint8_t kModelWithoutSnow = 0xFD;
constexpr uint8_t kModelWithLcd = 0xF9;
constexpr uint16_t kBuiltInLcd = 0x5140;
constexpr uint8_t kEgaInactiveBit = 0x08;
constexpr uint8_t kEgaCursorEmulationBit = 0x01;
constexpr std::string_view kSnowFreeBiosSignature = "ZDS CORP";

// The adapter-specific corrections to the mode defaults, for every model but F9h.
void DetectAdapter(const PlatformFacts& facts, VideoState& video) {
  // A 3270 table whose display is not 0xFF settles the matter: both paths below return before the
  // combination code or the EGA facts are looked at.
  if (facts.table_3270 && facts.table_3270->display != 0xFF) {
    if (video.display_type == kDisplayMonochrome) return;
    video.snow_check = false;
    if (facts.table_3270->display == 0 || (facts.table_3270->flags & 0x04) == 0) {
      video.max_page = 0;
    }
    return;
  }
  if (facts.display_combination) {
    // The reported code replaces the type taken from the mode. Codes from 7 up finish here; lower
    // ones go on to the EGA test, which then leaves the type alone.
    video.display_type = *facts.display_combination;
    if (video.display_type >= kDisplayVgaFirst) {
      video.cursor_emulation = true;
      video.max_page = 7;
      video.snow_check = false;
      return;
    }
  }
  if (!facts.ega) return;
  if (!facts.display_combination) {
    uint8_t ega_type = facts.ega->monochrome ? kDisplayEgaMonochrome : kDisplayEgaColour;
    // With this bit set the EGA is passed over, and the type, pages and snow decision from the
    // mode stand.
    if (facts.ega_miscellaneous & kEgaInactiveBit) return;
    video.display_type = ega_type;
  }
  // The highest page number, not a count: 3 means four pages. Modes 0 and 1 get 7 even with
  // memory_64k set.
  video.max_page = (facts.ega->memory_64k && video.video_mode >= 2) ? 3 : 7;
  video.snow_check = false;
}

}  // namespace

uint8_t CpuClass(const PlatformFacts& facts) { return facts.cpu_class > 3 ? 3 : facts.cpu_class; }

void DetectVideo(ScreenContext& screen) {
  const PlatformFacts& facts = screen.facts;
  VideoState video;
  // Bit 7 is masked off, so 0x87 still counts as mode 7 in the tests below.
  video.video_mode = facts.video_mode & 0x7F;
  video.screen_columns = facts.screen_columns;
  video.write_page = facts.active_page;
  video.machine_id = facts.machine_id;
  video.ega_miscellaneous = facts.ega_miscellaneous;
  video.page_length = facts.page_length;

  if (video.video_mode == 7) {
    video.video_segment = kMonochromeSegment;
    video.display_type = kDisplayMonochrome;
    video.max_page = 0;
    video.snow_check = false;
  } else {
    video.video_segment = kColourSegment;
    video.display_type = kDisplayColour;
    if (video.video_mode <= 1) {
      video.max_page = 7;
      video.snow_check = false;
    } else {
      video.max_page = 3;
      video.snow_check = video.machine_id != kModelWithoutSnow;
    }
  }

  if (video.machine_id == kModelWithLcd) {
    if (facts.physical_display_id == kBuiltInLcd) {
      video.snow_check = false;
      if (video.display_type == kDisplayMonochrome) video.max_page = 3;
    }
  } else {
    DetectAdapter(facts, video);
  }

  video.page_base = video.video_segment;
  video.buffer_segment = video.video_segment;
  video.buffer_offset = 0;
  video.write_position = 0;
  // This waits for the final display type: types below 4 get 25 rows whatever the facts say, while
  // the others take the reported figure, 24 giving 25.
  video.screen_rows =
      video.display_type < kDisplayEgaColour ? 25 : static_cast<uint8_t>(facts.rows_minus_one + 1);

  video.initial_cursor_shape = facts.cursor_shape;
  // A monochrome shape of 0x0607 has low byte 7, below 12, and is replaced by 0x0B0C.
  if (video.display_type == kDisplayMonochrome && (facts.cursor_shape & 0xFF) < 12) {
    video.initial_cursor_shape = 0x0B0C;
  }

  video.normal_cursor_shape = video.video_mode == 7 ? 0x0B0C : 0x0607;
  if (video.display_type == kDisplayEgaColour || video.display_type == kDisplayEgaMonochrome) {
    if (video.screen_rows == 25) {
      video.ega_miscellaneous &= static_cast<uint8_t>(~kEgaCursorEmulationBit);
    } else {
      video.ega_miscellaneous |= kEgaCursorEmulationBit;
      // The height less 2 goes into the high byte and the low byte stays 0: a character height of
      // 8 gives 0x0600.
      video.normal_cursor_shape =
          static_cast<uint16_t>(static_cast<uint8_t>(facts.character_height - 2) << 8);
    }
  }

  video.cpu_class = CpuClass(facts);
  // Copied after the last correction, so the default equals the decision made here.
  video.snow_check_default = video.snow_check;
  screen.video = video;
}

void CheckSnowFreeBios(ScreenContext& screen) {
  VideoState& video = screen.video;
  if (!video.snow_check) return;
  std::string_view signature = screen.facts.bios_signature;
  if (signature.substr(0, kSnowFreeBiosSignature.size()) == kSnowFreeBiosSignature) {
    video.snow_check = false;
    video.snow_check_default = false;
  }
}

void QueryShadowBuffer(ScreenContext& screen) {
  VideoState& video = screen.video;
  const PlatformFacts& facts = screen.facts;
  // Cleared first, so the early return below leaves it off.
  video.shadow_buffer_active = false;
  // Without a multitasker the function hands back the address it was given.
  if (!facts.shadow_segment || *facts.shadow_segment == video.video_segment) return;
  // Base and buffer move together, which keeps their difference 0: writes start at the beginning
  // of the screen memory, and SelectWritePage counts pages from the new base.
  video.page_base = *facts.shadow_segment;
  video.buffer_segment = *facts.shadow_segment;
  video.buffer_offset = facts.shadow_offset;
  video.snow_check = false;
  video.shadow_buffer_active = true;
}

}  // namespace kesmor
