/*
 * Checks how the lines of KESMOR.CFG become a Configuration, and what happens when the file is
 * absent. Each case writes the raw bytes to a HeadlessMachine's board, calls ReadConfiguration and
 * compares the five settings. Lines that are absent read as empty ones, so a short file is no
 * error, whereas a missing file ends the program through a ProgramEnd exception.
 */
#include "board/configuration.h"

#include <gtest/gtest.h>

#include "support/headless.h"
#include "support/printable.h"

namespace kesmor {
namespace {

struct ConfigCase {
  const char* name;
  std::string file;
  bool ansi_files;
  bool framed_menu;
  std::string menu_title;
  std::string frame_color;
  std::string panel_color;
};

void PrintTo(const ConfigCase& c, std::ostream* out) {
  *out << "KESMOR.CFG \"" << testing::Printable(c.file) << "\"";
}

class ConfigurationTest : public ::testing::TestWithParam<ConfigCase> {};

TEST_P(ConfigurationTest, ReadsTheFiveLines) {
  const ConfigCase& c = GetParam();
  testing::HeadlessMachine machine;
  machine.WriteFile("KESMOR.CFG", c.file);
  Configuration config = ReadConfiguration(machine.program().session.board);
  EXPECT_EQ(config.ansi_files, c.ansi_files);
  EXPECT_EQ(config.framed_menu, c.framed_menu);
  EXPECT_EQ(config.menu_title, c.menu_title);
  // The title has a fixed width, padded or cut to 30, while the two colours keep the length they
  // have in the file.
  EXPECT_EQ(config.menu_title.size(), 30u);
  EXPECT_EQ(config.frame_color, c.frame_color);
  EXPECT_EQ(config.panel_color, c.panel_color);
}

const std::string k30Spaces(30, ' ');

INSTANTIATE_TEST_SUITE_P(
    Cases, ConfigurationTest,
    ::testing::Values(
        ConfigCase{"all_set", "Y\r\nyes\r\nMy Board\r\n0;33;44;\r\n0;30;47;\r\n", true, true,
                   "My Board                      ", "0;33;44;", "0;30;47;"},
        ConfigCase{"no_words", "N\r\nno\r\n\r\n\r\n\r\n", false, false, k30Spaces, "", ""},
        // Any y anywhere counts, also inside another word.
        ConfigCase{"y_inside_words", "Only plain\r\nNOPE\r\nT\r\n", true, false,
                   "T                             ", "", ""},
        ConfigCase{"y_after_255_does_not_count", std::string(255, 'n') + "y\r\nY\r\n", false, true,
                   k30Spaces, "", ""},
        ConfigCase{"long_title_keeps_30", "\r\n\r\n" + std::string(40, 'T') + "\r\n", false, false,
                   std::string(30, 'T'), "", ""},
        ConfigCase{"title_of_30_unchanged", "\r\n\r\n" + std::string(30, 'Q') + "\r\n", false,
                   false, std::string(30, 'Q'), "", ""},
        ConfigCase{"empty_file", "", false, false, k30Spaces, "", ""},
        ConfigCase{"fewer_lines", "y\r\n", true, false, k30Spaces, "", ""},
        // Byte 26 ends the data: every later line reads as empty.
        ConfigCase{"eof_byte_on_line_3", "y\r\ny\r\n\x1aTitle\r\n1;2\r\n3;4\r\n", true, true,
                   k30Spaces, "", ""},
        // LF alone is an ordinary byte: line 1 runs on to the first CR.
        ConfigCase{"lf_line_ends", "n\nn\nTitle\n", false, false, k30Spaces, "", ""},
        ConfigCase{"long_colour_keeps_255",
                   "\r\n\r\n\r\n" + std::string(300, '1') + "\r\n" + std::string(256, '2'), false,
                   false, k30Spaces, std::string(255, '1'), std::string(255, '2')}),
    testing::CaseName());

TEST(ConfigurationFailureTest, MissingFileEndsWithError2) {
  testing::HeadlessMachine machine;
  try {
    ReadConfiguration(machine.program().session.board);
    FAIL() << "a missing KESMOR.CFG must end the program";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.status, 2);
    // The error number appears twice, as the exit status and as the three digits in the report;
    // the place behind it tells this failure from one in another part.
    EXPECT_EQ(end.report, "Runtime error 002 at 0120:0100.\r\n");
  }
}

}  // namespace
}  // namespace kesmor
