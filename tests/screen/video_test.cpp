/*
 * Feeds made-up platform facts to the video detection and checks the VideoState it leaves behind.
 * A test fills in PlatformFacts, builds a HeadlessMachine from them, calls DetectVideo on that
 * machine's screen context and reads the result from its video member. The facts have to be
 * complete before the machine is built. CheckSnowFreeBios and QueryShadowBuffer run after
 * DetectVideo, because they adjust the snow flag and the buffer addresses that it has set.
 */
#include "screen/video.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/headless.h"

namespace kesmor {
namespace {

using testing::HeadlessMachine;

// The facts of a machine without the later adapters' BIOS functions: no display combination, no
// EGA, no 3270 table. Each case adds what its machine answers.
PlatformFacts Bare() {
  // Default facts answer as a VGA, so the display combination has to be emptied here; otherwise
  // the plain colour case, which changes nothing, would not come out as type 2.
  PlatformFacts facts;
  facts.display_combination.reset();
  return facts;
}

// What DetectVideo must leave in VideoState. The segment is compared three times, as page_base and
// buffer_segment must equal it too.
struct Expected {
  uint8_t display_type;
  uint8_t max_page;
  bool snow_check;
  uint8_t screen_rows;
  uint16_t video_segment;
};

// The machine function edits a fresh set of bare facts, so a case names just the facts that
// differ; an empty function is the plain colour machine.
struct DetectionCase {
  std::string name;
  std::function<void(PlatformFacts&)> machine;
  Expected expected;
};

// Several cases set two facts that would lead to different answers, and so fix which of them wins.
TEST(DetectVideoTest, DecidesFromThePlatformFacts) {
  const std::vector<DetectionCase> cases = {
      {"monochrome adapter, mode 7",
       [](PlatformFacts& f) { f.video_mode = 7; },
       {1, 0, false, 25, 0xB000}},
      {"mode 7 with bit 7 set",
       [](PlatformFacts& f) { f.video_mode = 0x87; },
       {1, 0, false, 25, 0xB000}},
      {"colour adapter, mode 3", [](PlatformFacts&) {}, {2, 3, true, 25, 0xB800}},
      {"colour adapter, mode 1",
       [](PlatformFacts& f) { f.video_mode = 1; },
       {2, 7, false, 25, 0xB800}},
      {"machine FDh needs no retrace waits",
       [](PlatformFacts& f) { f.machine_id = 0xFD; },
       {2, 3, false, 25, 0xB800}},
      {"machine F9h with its built-in display, mode 7",
       [](PlatformFacts& f) {
         // Type, rows and segment match the plain mode 7 case; the built-in display raises the
         // highest page from 0 to 3.
         f.machine_id = 0xF9;
         f.video_mode = 7;
         f.physical_display_id = 0x5140;
       },
       {1, 3, false, 25, 0xB000}},
      {"machine F9h with its built-in display, mode 3",
       [](PlatformFacts& f) {
         f.machine_id = 0xF9;
         f.physical_display_id = 0x5140;
       },
       {2, 3, false, 25, 0xB800}},
      {"machine F9h with another display asks nothing more",
       [](PlatformFacts& f) {
         // Combination 8 alone would give type 8 and page 7. Getting the colour defaults, snow
         // checking included, shows that it was not consulted.
         f.machine_id = 0xF9;
         f.physical_display_id = 0x1234;
         f.display_combination = 8;
       },
       {2, 3, true, 25, 0xB800}},
      {"3270 table, display byte 0",
       [](PlatformFacts& f) {
         // The table wins over display combination 8. Display byte 0 also settles the page limit
         // at 0, although bit 2 of the other byte is set (04h), which in the next case gives 3.
         f.table_3270 = PlatformFacts::Table3270{0, 0x04};
         f.display_combination = 8;
       },
       {2, 0, false, 25, 0xB800}},
      {"3270 table, bit 2 of byte 6 set",
       [](PlatformFacts& f) {
         f.table_3270 = PlatformFacts::Table3270{1, 0x04};
       },
       {2, 3, false, 25, 0xB800}},
      {"3270 table, bit 2 of byte 6 clear",
       [](PlatformFacts& f) {
         // 03h is not zero but has bit 2 clear, so it is that bit which decides between page
         // limits 3 and 0.
         f.table_3270 = PlatformFacts::Table3270{1, 0x03};
       },
       {2, 0, false, 25, 0xB800}},
      {"3270 table on a monochrome display changes nothing",
       [](PlatformFacts& f) {
         f.video_mode = 7;
         f.table_3270 = PlatformFacts::Table3270{0, 0};
       },
       {1, 0, false, 25, 0xB000}},
      {"3270 table with display byte FFh is passed over",
       [](PlatformFacts& f) {
         // With FFh the table is skipped and the search goes on to combination 8, hence type 8 and
         // page 7.
         f.table_3270 = PlatformFacts::Table3270{0xFF, 0};
         f.display_combination = 8;
       },
       {8, 7, false, 25, 0xB800}},
      {"VGA colour display",
       [](PlatformFacts& f) { f.display_combination = 8; },
       {8, 7, false, 25, 0xB800}},
      {"VGA with 50 rows",
       [](PlatformFacts& f) {
         // The fact holds the last row's number: 49 + 1 = 50 rows.
         f.display_combination = 8;
         f.rows_minus_one = 49;
       },
       {8, 7, false, 50, 0xB800}},
      {"display combination EGA, 64 KB in mode 3",
       [](PlatformFacts& f) {
         // The second EGA flag stands for 64 KB, which lowers the page limit in mode 3 from 7 to
         // 3. The rows come from 42 + 1 = 43.
         f.display_combination = 4;
         f.ega = PlatformFacts::EgaInformation{false, true};
         f.rows_minus_one = 42;
       },
       {4, 3, false, 43, 0xB800}},
      {"display combination EGA answers even when the EGA is not the active display",
       [](PlatformFacts& f) {
         // The same 08h without a display combination, in the last case, sends detection back to
         // the colour defaults. Here the combination has already settled type 4.
         f.display_combination = 4;
         f.ega = PlatformFacts::EgaInformation{false, false};
         f.ega_miscellaneous = 0x08;
       },
       {4, 7, false, 25, 0xB800}},
      {"display combination CGA without an EGA keeps the colour defaults",
       [](PlatformFacts& f) { f.display_combination = 2; },
       {2, 3, true, 25, 0xB800}},
      {"EGA, colour monitor",
       [](PlatformFacts& f) {
         f.ega = PlatformFacts::EgaInformation{false, false};
       },
       {4, 7, false, 25, 0xB800}},
      {"EGA, monochrome monitor, 64 KB in mode 7",
       [](PlatformFacts& f) {
         f.video_mode = 7;
         f.ega = PlatformFacts::EgaInformation{true, true};
       },
       {5, 3, false, 25, 0xB000}},
      {"EGA, 64 KB in mode 1",
       [](PlatformFacts& f) {
         // The 64 KB limit does not bite in mode 1: the highest page stays 7, against 3 in modes 3
         // and 7.
         f.video_mode = 1;
         f.ega = PlatformFacts::EgaInformation{false, true};
       },
       {4, 7, false, 25, 0xB800}},
      {"EGA that is not the active display",
       [](PlatformFacts& f) {
         f.ega = PlatformFacts::EgaInformation{false, false};
         f.ega_miscellaneous = 0x08;
       },
       {2, 3, true, 25, 0xB800}},
  };
  for (const DetectionCase& c : cases) {
    SCOPED_TRACE(c.name);
    PlatformFacts facts = Bare();
    c.machine(facts);
    HeadlessMachine machine(facts);
    DetectVideo(machine.program().screen);
    const VideoState& video = machine.program().screen.video;
    EXPECT_EQ(video.display_type, c.expected.display_type);
    EXPECT_EQ(video.max_page, c.expected.max_page);
    EXPECT_EQ(video.snow_check, c.expected.snow_check);
    EXPECT_EQ(video.screen_rows, c.expected.screen_rows);
    EXPECT_EQ(video.video_segment, c.expected.video_segment);
    // Detection alone leaves both of these at the adapter's own segment; QueryShadowBuffer is what
    // moves them.
    EXPECT_EQ(video.page_base, c.expected.video_segment);
    EXPECT_EQ(video.buffer_segment, c.expected.video_segment);
    EXPECT_EQ(video.write_position, 0);
  }
}

// The initial shape is derived from the one found at the start, the normal shape from the display;
// ega_miscellaneous is the value expected after detection, not an input.
struct CursorCase {
  std::string name;
  std::function<void(PlatformFacts&)> machine;
  uint16_t initial;
  uint16_t normal;
  uint8_t ega_miscellaneous;
};

TEST(DetectVideoTest, TakesTheCursorShapes) {
  const std::vector<CursorCase> cases = {
      {"colour display keeps the operator's shape",
       [](PlatformFacts& f) { f.cursor_shape = 0x0D0E; }, 0x0D0E, 0x0607, 0x60},
      {"monochrome display with a colour-sized shape",
       [](PlatformFacts& f) {
         // 0607h is replaced by 0B0Ch on a monochrome display, while the next case's 0C0Dh is kept
         // as it was found.
         f.video_mode = 7;
         f.cursor_shape = 0x0607;
       },
       0x0B0C, 0x0B0C, 0x60},
      {"monochrome display with its own shape",
       [](PlatformFacts& f) {
         f.video_mode = 7;
         f.cursor_shape = 0x0C0D;
       },
       0x0C0D, 0x0B0C, 0x60},
      {"EGA with 25 rows clears the emulation bit",
       [](PlatformFacts& f) {
         // 61h becomes 60h: bit 0 is cleared and the others stay.
         f.ega = PlatformFacts::EgaInformation{};
         f.ega_miscellaneous = 0x61;
       },
       0x0607, 0x0607, 0x60},
      {"EGA with 43 rows: a shape from the character height",
       [](PlatformFacts& f) {
         // 42 + 1 = 43 rows, so the normal shape is worked out from the character height instead
         // of being 0607h, and bit 0 of ega_miscellaneous ends up set.
         f.ega = PlatformFacts::EgaInformation{};
         f.rows_minus_one = 42;
         f.character_height = 8;
       },
       0x0607, 0x0600, 0x61},
  };
  for (const CursorCase& c : cases) {
    SCOPED_TRACE(c.name);
    PlatformFacts facts = Bare();
    c.machine(facts);
    HeadlessMachine machine(facts);
    DetectVideo(machine.program().screen);
    EXPECT_EQ(machine.program().screen.video.initial_cursor_shape, c.initial);
    EXPECT_EQ(machine.program().screen.video.normal_cursor_shape, c.normal);
    EXPECT_EQ(machine.program().screen.video.ega_miscellaneous, c.ega_miscellaneous);
  }
}

TEST(DetectVideoTest, RecordsTheModeGeometryAndProcessor) {
  PlatformFacts facts;
  facts.video_mode = 1;
  facts.screen_columns = 40;
  facts.active_page = 2;
  facts.cpu_class = 1;
  HeadlessMachine machine(facts);
  DetectVideo(machine.program().screen);
  const VideoState& video = machine.program().screen.video;
  EXPECT_EQ(video.video_mode, 1);
  EXPECT_EQ(video.screen_columns, 40);
  EXPECT_EQ(video.write_page, 2);
  EXPECT_EQ(video.cpu_class, 1);
  EXPECT_TRUE(video.cursor_emulation);  // the default facts' VGA answers

  // CpuClass reads the facts directly, so no new machine is needed. Values above the highest class
  // are cut down to it: 9 gives 3.
  facts.cpu_class = 9;
  EXPECT_EQ(CpuClass(facts), 3);
}

TEST(DetectVideoTest, SnowFreeBiosAndShadowBuffer) {
  PlatformFacts facts = Bare();  // a colour adapter: snow checking on
  facts.bios_signature = "ZDS CORP";
  HeadlessMachine zenith(facts);
  DetectVideo(zenith.program().screen);
  // Has to follow DetectVideo, which turns snow checking on for this adapter; a matching signature
  // then clears both the flag and its default.
  CheckSnowFreeBios(zenith.program().screen);
  EXPECT_FALSE(zenith.program().screen.video.snow_check);
  EXPECT_FALSE(zenith.program().screen.video.snow_check_default);

  facts.bios_signature = "IBM CORP";
  facts.shadow_segment = 0x1A00;
  facts.shadow_offset = 0x0010;
  HeadlessMachine multitasker(facts);
  DetectVideo(multitasker.program().screen);
  CheckSnowFreeBios(multitasker.program().screen);
  // Proves that this signature leaves the check on, so the shadow buffer alone accounts for it
  // being off below.
  EXPECT_TRUE(multitasker.program().screen.video.snow_check);
  QueryShadowBuffer(multitasker.program().screen);
  const VideoState& video = multitasker.program().screen.video;
  EXPECT_TRUE(video.shadow_buffer_active);
  EXPECT_FALSE(video.snow_check);
  // Output now goes to the shadow buffer at 1A00:0010 instead of B800h, and memory that is not the
  // adapter's needs no retrace waits.
  EXPECT_EQ(video.page_base, 0x1A00);
  EXPECT_EQ(video.buffer_segment, 0x1A00);
  EXPECT_EQ(video.buffer_offset, 0x0010);

  // The offset is still 0010h from above; an unchanged segment is enough to mean that there is no
  // shadow buffer.
  facts.shadow_segment = 0xB800;  // handed back unchanged: no multitasker
  HeadlessMachine plain(facts);
  DetectVideo(plain.program().screen);
  QueryShadowBuffer(plain.program().screen);
  EXPECT_FALSE(plain.program().screen.video.shadow_buffer_active);
  EXPECT_EQ(plain.program().screen.video.buffer_segment, 0xB800);
  EXPECT_TRUE(plain.program().screen.video.snow_check);
}

}  // namespace
}  // namespace kesmor
