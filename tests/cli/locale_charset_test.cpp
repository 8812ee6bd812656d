// The subcommands in a Latin-1 locale, run as the real program: a description given in the
// locale's bytes is stored as code page 437, plain list and the one-line reports show Latin-1's
// letters as its own bytes, --json stays UTF-8, and text that is no Latin-1 nor any other text of
// the locale's charset is refused as such.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/headless.h"
#include "support/subcommand_run.h"

namespace kesmor::testing {
namespace {

class LatinLocaleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The machine need not have the locale: it is made here, where only these runs look for it.
    const std::string made = ShellQuoted((locales_.path() / "fr_FR.ISO-8859-1").string());
    if (RunShell(locales_.path(),
                 "localedef -i fr_FR -f ISO-8859-1 " + made + " >/dev/null 2>&1") != 0) {
      GTEST_SKIP() << "localedef cannot make fr_FR.ISO-8859-1 here";
    }
    board_.WriteFile("KESMOR.CFG", "No\r\nNo\r\nLatin\r\n\r\n\r\n");
    board_.WriteFile("KESMOR.DAT", DataFileOf({"Weekly news"}));
    board_.WriteFile("BULLET1.BBS", "news\r\n");
    board_.WriteFile("NEWS.TXT", "menu\r\n");
  }

  SubcommandEnd Run(const std::vector<std::string>& arguments, const char* locale) {
    return RunSubcommand(KESMOR_BINARY, board_.board_path(), arguments,
                         {"LOCPATH=" + locales_.path().string(), std::string("LC_ALL=") + locale});
  }

  TempDirectory locales_;
  TempBoard board_;
};

constexpr char kLatin1[] = "fr_FR.ISO-8859-1";

TEST_F(LatinLocaleTest, ADescriptionInLatin1IsStoredInCodePage437AndListedInLatin1) {
  const SubcommandEnd added = Run({"add", "2", "Caf\xE9 \xBD", "NEWS.TXT"}, kLatin1);
  ASSERT_EQ(added.status, 0) << added.errors;
  EXPECT_EQ(board_.ReadFile("KESMOR.DAT").substr(32, 32),
            "Caf\x82 \xAB" + std::string(24, ' ') + "\r\n");

  const SubcommandEnd listed = Run({"list"}, kLatin1);
  EXPECT_EQ(listed.status, 0) << listed.errors;
  EXPECT_EQ(listed.out.substr(0, listed.out.find("\n3\t")),
            "1\tused\t6\t-\tWeekly news\n"
            "2\tused\t9\t-\tCaf\xE9 \xBD");
  const SubcommandEnd json = Run({"list", "--json"}, kLatin1);
  EXPECT_NE(json.out.find("\"description\":\"Caf\xC3\xA9 \xC2\xBD\""), std::string::npos)
      << json.out;
  // A name in a report keeps its Latin-1 letter; a C1 control byte is still escaped.
  const SubcommandEnd check = Run({"-C", "gar\xE7on\x9B", "check"}, kLatin1);
  EXPECT_EQ(check.status, 72);
  EXPECT_EQ(check.errors, "kesmor: the board directory gar\xE7on\\x9b does not exist\n");
}

TEST_F(LatinLocaleTest, TextNotOfTheLocalesCharsetIsRefusedAsSuch) {
  const auto before = board_.Files();
  struct {
    const char* locale;
    std::string description;
    std::string line;
  } cases[] = {
      {kLatin1, "Ch\xE2teau\x85",
       "the description Ch\xE2teau\\x85 holds a character code page 437 lacks"},
      {"C", "Caf\xE9", "the description Caf\\xe9 is not valid ASCII text"},
      {"POSIX", "Caf\xC3\xA9", "the description Caf\\xc3\\xa9 is not valid ASCII text"},
      {"C.UTF-8", "Caf\xE9", "the description Caf\\xe9 is not valid UTF-8 text"},
  };
  for (const auto& c : cases) {
    const SubcommandEnd run = Run({"revise", "1", "--description", c.description}, c.locale);
    EXPECT_EQ(run.status, 64) << c.locale;
    EXPECT_EQ(run.errors, "kesmor: " + c.line + "\n") << c.locale;
  }
  EXPECT_EQ(board_.Files(), before);
}

}  // namespace
}  // namespace kesmor::testing
