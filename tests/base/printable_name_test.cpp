#include "base/printable_name.h"

#include <gtest/gtest.h>

#include <string>

#include "support/printable.h"

namespace kesmor {
namespace {

struct NameCase {
  std::string bytes;
  std::string utf8;    // shown to a UTF-8 terminal
  std::string narrow;  // shown to any other
};

TEST(PrintableNameTest, EscapesEveryByteATerminalCouldActOn) {
  const NameCase cases[] = {
      {"BULLET3.BBS", "BULLET3.BBS", "BULLET3.BBS"},
      {"/srv/board/.KESMOR.kesmor-journal-1 ~!", "/srv/board/.KESMOR.kesmor-journal-1 ~!",
       "/srv/board/.KESMOR.kesmor-journal-1 ~!"},
      {"a\\b", "a\\\\b", "a\\\\b"},
      // The title-setting OSC and the bell it ends with.
      {".\x1b]0;pwned\x07.kesmor-journal-1", ".\\x1b]0;pwned\\x07.kesmor-journal-1",
       ".\\x1b]0;pwned\\x07.kesmor-journal-1"},
      {std::string("\x00\x01\x09\x0a\x0d\x1f\x7f", 7), "\\x00\\x01\\x09\\x0a\\x0d\\x1f\\x7f",
       "\\x00\\x01\\x09\\x0a\\x0d\\x1f\\x7f"},
      // C1 controls raw: CSI, OSC, NEL, ST.
      {"\x9b"
       "2J\x9d\x85\x9c",
       "\\x9b2J\\x9d\\x85\\x9c", "\\x9b2J\\x9d\\x85\\x9c"},
      // The same encoded as UTF-8 (U+009B, U+0080, U+009F).
      {"\xc2\x9b\xc2\x80\xc2\x9f", "\\xc2\\x9b\\xc2\\x80\\xc2\\x9f",
       "\\xc2\\x9b\\xc2\\x80\\xc2\\x9f"},
      // Printable UTF-8 of two, three and four bytes, the first and last after the C1 range.
      {"N\xc3\x89WS \xc2\xa0\xe2\x95\x94\xf0\x9f\x93\x8c",
       "N\xc3\x89WS \xc2\xa0\xe2\x95\x94\xf0\x9f\x93\x8c",
       "N\\xc3\\x89WS \\xc2\\xa0\\xe2\\x95\\x94\\xf0\\x9f\\x93\\x8c"},
      {"\xf4\x8f\xbf\xbf", "\xf4\x8f\xbf\xbf", "\\xf4\\x8f\\xbf\\xbf"},  // U+10FFFF
      // Invalid: a stray continuation, overlong forms (of '/' and of ESC), a surrogate, beyond
      // U+10FFFF, a sequence cut short by a plain byte and by the end; the valid byte after stays.
      {"\x80x", "\\x80x", "\\x80x"},
      {"\xc0\xaf\xc1\x9b", "\\xc0\\xaf\\xc1\\x9b", "\\xc0\\xaf\\xc1\\x9b"},
      {"\xe0\x80\x9b", "\\xe0\\x80\\x9b", "\\xe0\\x80\\x9b"},
      {"\xed\xa0\x80", "\\xed\\xa0\\x80", "\\xed\\xa0\\x80"},
      {"\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80", "\\xf4\\x90\\x80\\x80"},
      {"\xe2\x95z\xc3", "\\xe2\\x95z\\xc3", "\\xe2\\x95z\\xc3"},
      {"\xff\xfe\xc3\xa9", "\\xff\\xfe\xc3\xa9", "\\xff\\xfe\\xc3\\xa9"},
      // Characters that turn the text around it or break its line: RLO, RLI, LRM, U+2028.
      {"a\xe2\x80\xae"
       "b\xe2\x81\xa7\xe2\x80\x8e\xe2\x80\xa8",
       "a\\xe2\\x80\\xaeb\\xe2\\x81\\xa7\\xe2\\x80\\x8e\\xe2\\x80\\xa8",
       "a\\xe2\\x80\\xaeb\\xe2\\x81\\xa7\\xe2\\x80\\x8e\\xe2\\x80\\xa8"},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(testing::Printable(c.bytes, 64));
    EXPECT_EQ(PrintableName(c.bytes, true), c.utf8);
    EXPECT_EQ(PrintableName(c.bytes, false), c.narrow);
  }
}

}  // namespace
}  // namespace kesmor
