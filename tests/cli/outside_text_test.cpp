#include "cli/outside_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace kesmor {
namespace {

TEST(OutsideTextTest, Utf8BecomesCodePage437OrIsRefused) {
  struct Case {
    std::string utf8;
    std::optional<std::string> cp437;
  };
  const Case cases[] = {
      {"Weekly news", "Weekly news"},
      {"Caf\xc3\xa9 \xc2\xbd", "Caf\x82 \xab"},                  // é and ½
      {"\xe2\x95\x94\xe2\x95\x90\xe2\x96\x91", "\xc9\xcd\xb0"},  // ╔ ═ ░
      {"", ""},
      {"Snow \xe2\x98\x83", std::nullopt},  // ☃: not in code page 437
      {"Tab\there", std::nullopt},          // a control character
      {"\xe2\x98\xba", std::nullopt},  // ☺ shows byte 1 on screen, but is no character to type
      {"Caf\xe9", std::nullopt},       // Latin-1, not UTF-8
      {"\xc0\xa9", std::nullopt},      // an overlong form
      {"\xed\xa0\x80", std::nullopt},  // a surrogate
      {"\xc3", std::nullopt},          // cut short
      {"\xa9", std::nullopt},          // a lone continuation byte
      {"\xf4\x90\x80\x80", std::nullopt},  // beyond U+10FFFF
  };
  for (const Case& c : cases) EXPECT_EQ(Utf8ToCp437(c.utf8), c.cp437) << c.utf8;
}

TEST(OutsideTextTest, TextInTheLocalesCharsetBecomesCodePage437OrIsRefused) {
  struct Case {
    Charset charset;
    std::string text;
    TextFault fault;
    std::string cp437;
  };
  const Case cases[] = {
      {Charset::kLatin1, "Caf\xe9 \xbd\xbc", TextFault::kNone, "Caf\x82 \xab\xac"},
      {Charset::kLatin1, "\xa4", TextFault::kNotInCodePage437, ""},   // ¤
      {Charset::kLatin1, "x\x85", TextFault::kNotInCodePage437, ""},  // a C1 control
      {Charset::kLatin9, "Caf\xe9", TextFault::kNone, "Caf\x82"},
      {Charset::kLatin9, "\xbd", TextFault::kNotInCodePage437, ""},  // œ there, not ½
      {Charset::kLatin9, "\xa4", TextFault::kNotInCodePage437, ""},  // €
      {Charset::kAscii, "Weekly news", TextFault::kNone, "Weekly news"},
      {Charset::kAscii, "Caf\xe9", TextFault::kNotInCharset, ""},
      {Charset::kAscii, "Caf\xc3\xa9", TextFault::kNotInCharset, ""},  // UTF-8 is not ASCII
      {Charset::kAscii, "Bell\x07", TextFault::kNotInCodePage437, ""},
      {Charset::kUtf8, "Caf\xc3\xa9", TextFault::kNone, "Caf\x82"},
      {Charset::kUtf8, "Caf\xe9", TextFault::kNotInCharset, ""},
      {Charset::kUtf8, "Snow \xe2\x98\x83", TextFault::kNotInCodePage437, ""},
      {Charset::kCp437, "Caf\x82 \xcd", TextFault::kNone, "Caf\x82 \xcd"},
      {Charset::kCp437, "Tab\there", TextFault::kNotInCodePage437, ""},
  };
  for (const Case& c : cases) {
    std::string cp437;
    EXPECT_EQ(LocaleTextToCp437(c.text, c.charset, &cp437), c.fault)
        << CharsetName(c.charset) << " " << c.text;
    if (c.fault == TextFault::kNone) {
      EXPECT_EQ(cp437, c.cp437) << c.text;
    }
  }
}

}  // namespace
}  // namespace kesmor
