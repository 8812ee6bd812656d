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

}  // namespace
}  // namespace kesmor
