// The bytes tmux really sends for each key reach the real terminal layer as PC key codes.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/headless.h"
#include "support/tmux_session.h"

namespace kesmor::testing {
namespace {

// The key probe in a tmux pane, logging the codes it reads.
class KeyProbe {
 public:
  explicit KeyProbe(const std::string& term) : session_(Command(), Options(term)) {}

  TmuxSession& session() { return session_; }

  // The codes logged so far, as numbers ("break" as kKeyBreak); a line still being written does
  // not count yet.
  std::vector<int> Codes() const {
    std::ifstream log(log_path());
    std::stringstream text;
    text << log.rdbuf();
    std::vector<int> codes;
    std::string line;
    while (std::getline(text, line) && !text.eof()) {
      codes.push_back(line == "break" ? kKeyBreak : std::stoi(line));
    }
    return codes;
  }

  // Sends the key and waits until the probe has logged `count` codes in all (or a timeout).
  std::vector<int> Press(const std::string& key_name, std::size_t count) {
    session_.SendKey(key_name);
    return WaitForCodes(count);
  }
  std::vector<int> WaitForCodes(std::size_t count) {
    std::vector<int> codes;
    WaitUntil([&] { return (codes = Codes()).size() >= count; });
    return codes;
  }

 private:
  std::string log_path() const { return (directory_.path() / "codes.log").string(); }
  std::string Command() const { return std::string(KESMOR_KEY_PROBE) + " " + log_path(); }
  static TmuxOptions Options(const std::string& term) {
    TmuxOptions options;
    options.term = term;
    return options;
  }

  TempDirectory directory_;
  TmuxSession session_;
};

struct TmuxKey {
  const char* name;
  std::vector<int> codes;
};

// The command keys and the editing keys, by tmux's names.
const TmuxKey kKeys[] = {
    {"F7", {0, 0x41}},     {"F9", {0, 0x43}},   {"F10", {0, 0x44}},  {"PPage", {0, 0x49}},
    {"Right", {0, 0x4D}},  {"Down", {0, 0x50}}, {"IC", {0, 0x52}},   {"DC", {0, 0x53}},
    {"S-F5", {0, 0x58}},   {"S-F6", {0, 0x59}}, {"C-F4", {0, 0x61}}, {"C-F6", {0, 0x63}},
    {"C-F7", {0, 0x64}},   {"M-F2", {0, 0x69}}, {"M-F6", {0, 0x6D}}, {"M-F9", {0, 0x70}},
    {"C-Left", {0, 0x73}}, {"M-1", {0, 0x78}},  {"F1", {0, 0x3B}},   {"F12", {0, 0x86}},
    {"Home", {0, 0x47}},   {"End", {0, 0x4F}},  {"Up", {0, 0x48}},   {"Left", {0, 0x4B}},
    {"NPage", {0, 0x51}},  {"M-x", {0, 0x2D}},  {"Enter", {13}},     {"BSpace", {8}},
    {"C-h", {8}},          {"Escape", {27}},    {"a", {'a'}},        {"X", {'X'}},
};

class KeysThroughTmuxTest : public ::testing::TestWithParam<const char*> {};

TEST_P(KeysThroughTmuxTest, EveryKeyArrivesWithItsPcCode) {
  if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
  KeyProbe probe(GetParam());
  ASSERT_TRUE(probe.session().WaitForText("ready"));
  std::vector<int> expected;
  for (const TmuxKey& key : kKeys) {
    expected.insert(expected.end(), key.codes.begin(), key.codes.end());
    // One key at a time, so that a lone Escape is never glued to the next key's sequence.
    EXPECT_EQ(probe.Press(key.name, expected.size()), expected) << "after " << key.name;
  }
  probe.session().SendKey("C-c");
  EXPECT_EQ(probe.session().WaitForExit(), 255);
  expected.push_back(kKeyBreak);
  EXPECT_EQ(probe.WaitForCodes(expected.size()), expected);
}

INSTANTIATE_TEST_SUITE_P(Terminals, KeysThroughTmuxTest,
                         ::testing::Values("tmux-256color", "xterm", "screen"));

TEST(KeyProbeTest, TypedCharactersBecomeCodePage437OrAreRefusedWithTheBell) {
  if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
  KeyProbe probe("tmux-256color");
  ASSERT_TRUE(probe.session().WaitForText("ready"));
  probe.session().SendText("\xc3\xa9\xe2\x96\x91");  // é and a light shade
  EXPECT_EQ(probe.WaitForCodes(2), (std::vector<int>{0x82, 0xB0}));
  EXPECT_FALSE(probe.session().BellRang());
  probe.session().SendText(
      "\xe2\x82\xac"
      "z");  // the euro sign is not in code page 437
  EXPECT_EQ(probe.WaitForCodes(3), (std::vector<int>{0x82, 0xB0, 'z'}));
  EXPECT_TRUE(probe.session().WaitForBell());
}

TEST(KeyProbeTest, OtherTerminalsSequencesArriveToo) {
  if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
  KeyProbe probe("linux");
  ASSERT_TRUE(probe.session().WaitForText("ready"));
  probe.session().SendBytes("\x1b[[A");  // the Linux console's F1
  EXPECT_EQ(probe.WaitForCodes(2), (std::vector<int>{0, 0x3B}));
  probe.session().SendBytes("\x1b[14^");  // rxvt's Ctrl+F4
  EXPECT_EQ(probe.WaitForCodes(4), (std::vector<int>{0, 0x3B, 0, 0x61}));
  probe.session().SendBytes("\x1b[28~");  // Shift+F5 on both
  EXPECT_EQ(probe.WaitForCodes(6), (std::vector<int>{0, 0x3B, 0, 0x61, 0, 0x58}));
}

}  // namespace
}  // namespace kesmor::testing
