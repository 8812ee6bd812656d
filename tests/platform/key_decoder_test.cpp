/*
 * Feeds terminal byte strings to a decoder and compares the PC key codes that come out: one number
 * for a character, 0 and a second number for an extended key. The table cases each use a fresh
 * decoder and need a single Feed to settle all their bytes. The later tests deal with what the
 * decoder holds between calls: a further Feed completes it, Expire resolves it, or it is dropped
 * for growing too long. A final random run checks that these rules hold together on one long-lived
 * decoder.
 */
#include "platform/key_decoder.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace kesmor {
namespace {

// The terminal name only labels a case in failure output and never reaches the decoder. Since
// bytes is built from a plain literal, it would end at the first zero byte.
struct KeyCase {
  const char* terminal;
  std::string bytes;
  std::vector<int> codes;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter, so it has to stay
// in the namespace of KeyCase. A case reads like "xterm ESC[18~", with no raw escape sequence sent
// to the terminal showing the results.
void PrintTo(const KeyCase& c, std::ostream* out) {
  *out << c.terminal << " ";
  // Unsigned matters for the hex branch: a signed char holding C3h would widen to a negative int
  // and print as ffffffc3 instead of c3.
  for (unsigned char b : c.bytes) {
    if (b == 0x1b) {
      *out << "ESC";
    } else if (b < 32 || b >= 127) {
      *out << "\\x" << std::hex << int{b} << std::dec;
    } else {
      *out << b;
    }
  }
}

class KeyTableTest : public ::testing::TestWithParam<KeyCase> {};

// Expire is not called here, so a case passes only if its bytes are decided within one Feed. A
// lone Escape therefore belongs in the expiry test below, while Escape followed by x can stand in
// the table as Alt+X.
TEST_P(KeyTableTest, DecodesToPcKeyCodes) {
  KeyDecoder decoder;
  EXPECT_EQ(decoder.Feed(GetParam().bytes), GetParam().codes);
  EXPECT_FALSE(decoder.pending());
}

// The keys the command loop relies on, as each family of terminals sends them.
INSTANTIATE_TEST_SUITE_P(
    CommandKeys, KeyTableTest,
    ::testing::Values(
        // xterm and compatibles: SS3 for F1-F4, CSI n ~, modifier parameters.
        KeyCase{"xterm",
                "\x1b"
                "OP",
                {0, 0x3B}},
        KeyCase{"xterm", "\x1b[18~", {0, 0x41}}, KeyCase{"xterm", "\x1b[20~", {0, 0x43}},
        KeyCase{"xterm", "\x1b[21~", {0, 0x44}}, KeyCase{"xterm", "\x1b[23~", {0, 0x85}},
        KeyCase{"xterm", "\x1b[24;5~", {0, 0x8A}}, KeyCase{"xterm", "\x1b[5~", {0, 0x49}},
        KeyCase{"xterm", "\x1b[6~", {0, 0x51}}, KeyCase{"xterm", "\x1b[C", {0, 0x4D}},
        KeyCase{"xterm",
                "\x1b"
                "OC",
                {0, 0x4D}},
        KeyCase{"xterm", "\x1b[B", {0, 0x50}}, KeyCase{"xterm", "\x1b[2~", {0, 0x52}},
        KeyCase{"xterm", "\x1b[3~", {0, 0x53}}, KeyCase{"xterm", "\x1b[H", {0, 0x47}},
        KeyCase{"xterm", "\x1b[F", {0, 0x4F}}, KeyCase{"xterm", "\x1b[15;2~", {0, 0x58}},
        KeyCase{"xterm", "\x1b[17;2~", {0, 0x59}}, KeyCase{"xterm", "\x1b[1;5S", {0, 0x61}},
        KeyCase{"xterm", "\x1b[17;5~", {0, 0x63}}, KeyCase{"xterm", "\x1b[18;5~", {0, 0x64}},
        KeyCase{"xterm", "\x1b[1;3Q", {0, 0x69}}, KeyCase{"xterm", "\x1b[17;3~", {0, 0x6D}},
        KeyCase{"xterm", "\x1b[20;3~", {0, 0x70}}, KeyCase{"xterm", "\x1b[1;5D", {0, 0x73}},
        KeyCase{"xterm", "\x1b[1;5C", {0, 0x74}}, KeyCase{"xterm", "\x1b[1;2C", {0, 0x4D}},
        KeyCase{"xterm", "\x1b[1;7D", {0, 0x9B}}, KeyCase{"xterm", "\x1b[5;5~", {0, 0x84}},
        KeyCase{"xterm", "\x1b[3;3~", {0, 0xA3}}, KeyCase{"xterm", "\x1b[1;5H", {0, 0x77}},
        KeyCase{"xterm",
                "\x1b"
                "O2R",
                {0, 0x56}},
        KeyCase{"xterm", "\x1b[Z", {0, 0x0F}},
        KeyCase{"xterm",
                "\x1b"
                "1",
                {0, 0x78}},
        KeyCase{"xterm",
                "\x1b"
                "0",
                {0, 0x81}},
        KeyCase{"xterm", "\x1bx", {0, 0x2D}}, KeyCase{"xterm", "\x1bS", {0, 0x1F}},
        // tmux and screen: Home and End as CSI 1 ~ and CSI 4 ~.
        KeyCase{"tmux", "\x1b[1~", {0, 0x47}}, KeyCase{"tmux", "\x1b[4~", {0, 0x4F}},
        KeyCase{"tmux", "\x1b[1;5A", {0, 0x8D}}, KeyCase{"tmux", "\x1b[6;5~", {0, 0x76}},
        // The Linux console: F1-F5 as ESC [ [ A-E, Shift+Fn as the keys F11 to F20.
        KeyCase{"linux", "\x1b[[A", {0, 0x3B}}, KeyCase{"linux", "\x1b[[E", {0, 0x3F}},
        KeyCase{"linux", "\x1b[28~", {0, 0x58}}, KeyCase{"linux", "\x1b[29~", {0, 0x59}},
        KeyCase{"linux", "\x1b[34~", {0, 0x5D}},
        // rxvt: vt220 F1-F4, $ for Shift, ^ for Ctrl, lower-case finals for modified arrows.
        KeyCase{"rxvt", "\x1b[11~", {0, 0x3B}}, KeyCase{"rxvt", "\x1b[14^", {0, 0x61}},
        KeyCase{"rxvt", "\x1b[17^", {0, 0x63}}, KeyCase{"rxvt", "\x1b[18^", {0, 0x64}},
        KeyCase{"rxvt", "\x1b\x1b[12~", {0, 0x69}}, KeyCase{"rxvt", "\x1b\x1b[20~", {0, 0x70}},
        KeyCase{"rxvt",
                "\x1b"
                "Od",
                {0, 0x73}},
        KeyCase{"rxvt", "\x1b[d", {0, 0x4B}}, KeyCase{"rxvt", "\x1b[7~", {0, 0x47}},
        KeyCase{"rxvt", "\x1b[8^", {0, 0x75}}, KeyCase{"rxvt", "\x1b[2$", {0, 0x52}},
        KeyCase{"rxvt", "\x1b[23$", {0, 0x87}}, KeyCase{"rxvt", "\x1b\x1b[5~", {0, 0x99}}));

// Delete and backspace bytes both give 8, and 03h gives the break code even right after an Escape.
// A refused character yields one code however many bytes it has, so the four-byte one before x
// gives two codes in all. A lead byte without its continuation is refused, but the character after
// it still arrives.
INSTANTIATE_TEST_SUITE_P(
    Characters, KeyTableTest,
    ::testing::Values(KeyCase{"any", "aZ9 ", {'a', 'Z', '9', ' '}}, KeyCase{"any", "\r", {13}},
                      KeyCase{"any", "\x7f\x08", {8, 8}}, KeyCase{"any", "\t", {9}},
                      KeyCase{"any", "\x03", {kKeyBreak}},
                      KeyCase{"any", "\x1b\x03", {27, kKeyBreak}},
                      // UTF-8 characters become their code page 437 byte; others are refused.
                      KeyCase{"any", "\xc3\xa9", {0x82}},
                      KeyCase{"any", "\xc3\x87\xc3\xbc", {0x80, 0x81}},
                      KeyCase{"any", "\xe2\x96\x91", {0xB0}}, KeyCase{"any", "\xc2\xa0", {0xFF}},
                      KeyCase{"any", "\xe2\x82\xac", {kKeyRefused}},
                      KeyCase{"any", "\xf0\x9f\x98\x80x", {kKeyRefused, 'x'}},
                      KeyCase{"any",
                              "\xff"
                              "a",
                              {kKeyRefused, 'a'}},
                      KeyCase{"any",
                              "\xc3"
                              "a",
                              {kKeyRefused, 'a'}},
                      // Several keys in one read, and sequences nobody asked for are dropped whole.
                      KeyCase{"any", "\x1b[18~x\x1b[1;5D", {0, 0x41, 'x', 0, 0x73}},
                      KeyCase{"any", "\x1b[<0;12;5Mq", {'q'}}, KeyCase{"any", "\x1b[?1;2cq", {'q'}},
                      KeyCase{"any", "\x1b[99~q", {'q'}}));

// Split over three reads, ESC [ 1 ; 5 D gives the same 0, 73h as in one piece, and no part of it
// leaks out early. The same holds for a UTF-8 character: E2h 82h gives nothing, and the refusal
// comes once, with the last byte.
TEST(KeyDecoderTest, UnfinishedSequenceWaitsForItsRest) {
  KeyDecoder decoder;
  EXPECT_TRUE(decoder.Feed("\x1b[1").empty());
  EXPECT_TRUE(decoder.pending());
  EXPECT_TRUE(decoder.Feed(";5").empty());
  EXPECT_EQ(decoder.Feed("D"), (std::vector<int>{0, 0x73}));
  EXPECT_TRUE(decoder.Feed("\xe2\x82").empty());
  EXPECT_EQ(decoder.Feed("\xac"), (std::vector<int>{kKeyRefused}));
  EXPECT_FALSE(decoder.pending());
}

// These inputs could each be the start of something longer, so Feed has to return nothing and
// leave the decision to Expire. A lone introducer can still be read as Alt plus its character, but
// once parameters follow, as in ESC [ 1 ;, no single key fits.
TEST(KeyDecoderTest, ExpiredEscapeIsTheEscapeKeyOrAlt) {
  struct {
    std::string bytes;
    std::vector<int> codes;
  } cases[] = {
      {"\x1b", {27}},          {"\x1b\x1b", {27, 27}}, {"\x1b[", {0, 0x1A}},  // Alt+[
      {"\x1bO", {0, 0x18}},                                                   // Alt+O
      {"\x1b[1;", {}},  // a broken sequence is dropped
      {"\xc3", {kKeyRefused}},
  };
  for (const auto& c : cases) {
    // No time passes in this test: Expire is called directly, so the 25 ms is only stored and
    // handed back by escape_timeout. Measuring the wait is up to the caller.
    KeyDecoder decoder(std::chrono::milliseconds(25));
    EXPECT_TRUE(decoder.Feed(c.bytes).empty()) << c.bytes;
    EXPECT_EQ(decoder.Expire(), c.codes) << c.bytes;
    EXPECT_FALSE(decoder.pending());
  }
  EXPECT_EQ(KeyDecoder(std::chrono::milliseconds(25)).escape_timeout().count(), 25);
}

// No expiry is needed here, since the byte after each Escape already decides its meaning.
TEST(KeyDecoderTest, EscapeFollowedByPlainTextInOneReadIsAltOrEscape) {
  KeyDecoder decoder;
  // Alt+letter, then Escape followed by a character Alt cannot modify.
  EXPECT_EQ(decoder.Feed("\x1b"
                         "a\x1b!"),
            (std::vector<int>{0, 0x1E, 27, '!'}));
}

// Without a length limit the decoder would wait for a final byte indefinitely and swallow the next
// z as that byte. None of the 40 digits may come back as typed text either.
TEST(KeyDecoderTest, EndlessGarbageAfterEscapeIsDropped) {
  KeyDecoder decoder;
  EXPECT_TRUE(decoder.Feed("\x1b[" + std::string(40, '1')).empty());
  EXPECT_FALSE(decoder.pending());
  EXPECT_EQ(decoder.Feed("z"), (std::vector<int>{'z'}));
}

TEST(KeyDecoderTest, ArbitraryBytesNeverPileUpOrHang) {
  // Line noise, split at random: the decoder yields only key codes, never loops, and always
  // empties on expiry. Biased towards the bytes that start and continue sequences.
  std::mt19937 random(437);
  const std::string interesting = "\x1b[O;0123456789~^$@ABCDPQRSabcdZ\xc3\xe2\x82\xac\xf0\x03";
  // One decoder serves all rounds, so an unfinished sequence carries over into the next chunk.
  KeyDecoder decoder;
  for (int round = 0; round < 2000; ++round) {
    std::string chunk;
    int length = static_cast<int>(random() % 8) + 1;
    for (int i = 0; i < length; ++i) {
      // About one byte in three comes from the full range, the others from the list above; chunks
      // are 1 to 8 bytes long.
      chunk += random() % 3 == 0 ? static_cast<char>(random() % 256)
                                 : interesting[random() % interesting.size()];
    }
    for (int code : decoder.Feed(chunk)) {
      // The 0 that introduces an extended key falls within 0 to 255 as well, so both halves of a
      // pair pass.
      EXPECT_TRUE(code == kKeyBreak || code == kKeyRefused || (code >= 0 && code <= 255)) << code;
    }
    // Expiring only every seventh round lets leftovers meet several further chunks first. Whatever
    // state they have reached, one Expire has to clear it.
    if (round % 7 == 0) {
      decoder.Expire();
      EXPECT_FALSE(decoder.pending());
    }
  }
}

}  // namespace
}  // namespace kesmor
