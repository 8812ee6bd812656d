#include "cli/bulletin_view.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "support/captured_output.h"
#include "support/headless.h"
#include "support/non_regular_files.h"
#include "support/printable.h"

namespace kesmor {
namespace {

using testing::CapturedOutput;
using testing::CaseName;
using testing::TempBoard;

struct FilterCase {
  const char* name;
  std::string stored;
  std::string shown;  // in UTF-8
};

void PrintTo(const FilterCase& c, std::ostream* out) {
  *out << "\"" << testing::Printable(c.stored, 60) << "\"";
}

class BulletinFilterTest : public ::testing::TestWithParam<FilterCase> {};

TEST_P(BulletinFilterTest, ShowsWhatACallersTerminalShows) {
  EXPECT_EQ(testing::Printable(FilterBulletin(GetParam().stored, Charset::kUtf8), 200),
            testing::Printable(GetParam().shown, 200));
}

// Fed one byte at a time, a sequence split anywhere still comes out whole or not at all.
TEST_P(BulletinFilterTest, GivesTheSameBytesFedInPieces) {
  BulletinFilter filter(Charset::kUtf8);
  std::string shown;
  for (char c : GetParam().stored) filter.Feed(std::string_view(&c, 1), &shown);
  EXPECT_EQ(shown, GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BulletinFilterTest,
    ::testing::Values(
        FilterCase{"colours_pass", "\x1b[0;1;33;44mHi\x1b[m", "\x1b[0;1;33;44mHi\x1b[m"},
        // Bytes that are no printable ASCII, met among printable ones eight at a time.
        FilterCase{"boundary_bytes_among_plain_text",
                   "0123456\x7f~ bcdefg\x1f"
                   "abcdefabcdefg\x80+\x07",
                   "0123456\xE2\x8C\x82~ bcdefg\xE2\x96\xBC"
                   "abcdefabcdefg\xC3\x87+"},
        FilterCase{"cursor_moves_pass",
                   "\x1b[2A\x1b[3B\x1b[C\x1b[10D\x1b[5;10H\x1b[1;1f\x1b[2J\x1b[K\x1b[s\x1b[u",
                   "\x1b[2A\x1b[3B\x1b[C\x1b[10D\x1b[5;10H\x1b[1;1f\x1b[2J\x1b[K\x1b[s\x1b[u"},
        FilterCase{"the_ansi_header_passes", "\x1b[2J\x1b[1;1f\x1b[0;37;40m\r\n",
                   "\x1b[2J\x1b[1;1f\x1b[0;37;40m\r\n"},
        FilterCase{"osc_ended_by_bel", "a\x1b]0;pwned\x07z", "az"},
        FilterCase{"osc_ended_by_st", "a\x1b]8;;http://x/\x1b\\link\x1b]8;;\x1b\\z", "alinkz"},
        FilterCase{"osc_never_ended", "a\x1b]52;c;cm0gLXJm", "a"},
        FilterCase{"dcs_sos_pm_apc", "a\x1bP+q544e\x1b\\b\x1bXs\x1b\\c\x1b^p\x1b\\d\x1b_a\x1b\\e",
                   "abcde"},
        FilterCase{"can_ends_a_string", "\x1bPdata\x18z", "z"},
        FilterCase{"esc_in_a_string_starts_a_sequence", "\x1b]0;t\x1b[31mred", "\x1b[31mred"},
        FilterCase{"cursor_hidden_dropped", "\x1b[?25lx\x1b[?25h", "x"},
        FilterCase{"mode_changes_dropped", "\x1b[=7h\x1b[4h\x1b[?1049hx", "x"},
        FilterCase{"reports_and_margins_dropped", "\x1b[6n\x1b[c\x1b[1;2r\x1b[3J\x1b[5s", ""},
        FilterCase{"intermediate_bytes_dropped", "\x1b[1 qx", "x"},
        FilterCase{"long_parameters_dropped", "\x1b[" + std::string(40, '1') + "mx", "x"},
        FilterCase{"two_byte_escapes_dropped",
                   "\x1b"
                   "c\x1b"
                   "7\x1b"
                   "8\x1b(0\x1b#8x",
                   "x"},
        FilterCase{"a_control_byte_breaks_a_sequence", "\x1b[31\nx", "\nx"},
        // 0x9B is a cent sign in code page 437, never the C1 CSI.
        FilterCase{"c1_csi_byte_is_a_glyph",
                   "\x9b"
                   "31m",
                   "\xC2\xA2"
                   "31m"},
        FilterCase{"box_characters_to_utf8", "\xC9\xCD\xBB\xB3\xDB",
                   "\xE2\x95\x94\xE2\x95\x90"
                   "\xE2\x95\x97\xE2\x94\x82\xE2\x96\x88"},
        FilterCase{"line_controls_pass_bell_dropped",
                   "a\tb\r\nc\bd\x07"
                   "e",
                   "a\tb\r\nc\bde"},
        FilterCase{"form_feed_clears", "\x0c\r\nNews", "\x1b[2J\x1b[H\r\nNews"},
        FilterCase{"other_controls_are_glyphs", "\x01\x03\x7f",
                   "\xE2\x98\xBA\xE2\x99\xA5\xE2\x8C\x82"},
        FilterCase{"byte_26_ends_the_bulletin", "shown\x1aSAUCE00\x1b]0;x\x07", "shown"},
        FilterCase{"byte_26_ends_a_string_too", "\x1b]0;x\x1ahidden", ""}),
    CaseName());

TEST(BulletinFilterCharsetTest, OutsideUtf8ShowsTheNearestAscii) {
  const std::string stored = "\xC9\xCD\xBB \x82\x9b\x01\x1b[1mx";
  EXPECT_EQ(FilterBulletin(stored, Charset::kAscii), "+-+ ???\x1b[1mx");
  // In code page 437 only the bytes a terminal would act on become ASCII: control bytes their
  // stand-in, the letters at 80h to 9Fh the letter without its accent.
  EXPECT_EQ(FilterBulletin(stored, Charset::kCp437), "\xC9\xCD\xBB ec?\x1b[1mx");
}

// Slot 1 and 3 in use, slot 2 free; BULLET1 holds sequences to drop and bytes after byte 26.
class ShownBoard : public TempBoard {
 public:
  static constexpr std::string_view kAnsi =
      "\x1b[2J\x1b[1;1f\x1b[0;37;40m\r\n\x1b]0;owned\x07\x1b[1;33mNews\x1b[?25l\r\n\x1a"
      "SAUCE";
  ShownBoard() {
    WriteFile("KESMOR.CFG", "Y\r\n");
    WriteFile("KESMOR.DAT", testing::DataFileOf({"News", std::string(30, '.'), "Third"}));
    WriteFile("BULLET1.BBS", "\x0c\r\n\xC4\xC4 News\r\n");
    WriteFile("BULLET1.CLR", kAnsi);
    WriteFile("BULLET2.BBS", "under a free slot\r\n");
  }
};

struct Shown {
  int status;
  std::string out;
  std::string err;
};

Shown Show(const TempBoard& board, int n, bool ansi, bool raw) {
  CapturedOutput output;
  const int status = ShowBulletin(output.Context(board.board_path()), n, ansi, raw, Charset::kUtf8);
  return {status, output.out(), output.err()};
}

TEST(ShowBulletinTest, ShowsThePlainOrTheAnsiFileFiltered) {
  ShownBoard board;
  Shown plain = Show(board, 1, /*ansi=*/false, /*raw=*/false);
  EXPECT_EQ(plain.status, exit_status::kOk);
  EXPECT_EQ(plain.out, "\x1b[2J\x1b[H\r\n\xE2\x94\x80\xE2\x94\x80 News\r\n");
  Shown ansi = Show(board, 1, /*ansi=*/true, /*raw=*/false);
  EXPECT_EQ(ansi.status, exit_status::kOk);
  EXPECT_EQ(testing::Printable(ansi.out, 200),
            testing::Printable("\x1b[2J\x1b[1;1f\x1b[0;37;40m\r\n\x1b[1;33mNews\r\n", 200));
  EXPECT_EQ(ansi.err, "");
}

TEST(ShowBulletinTest, RawWritesEveryStoredByte) {
  ShownBoard board;
  Shown raw = Show(board, 1, /*ansi=*/true, /*raw=*/true);
  EXPECT_EQ(raw.status, exit_status::kOk);
  EXPECT_EQ(raw.out, ShownBoard::kAnsi);
}

TEST(ShowBulletinTest, RawIsRefusedOnATerminal) {
  ShownBoard board;
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  std::FILE* terminal = std::fopen(::ptsname(master), "w");
  ASSERT_NE(terminal, nullptr);
  CapturedOutput output;
  SubcommandContext context = output.Context(board.board_path());
  context.out = terminal;
  EXPECT_EQ(ShowBulletin(context, 1, /*ansi=*/true, /*raw=*/true, Charset::kUtf8),
            exit_status::kUsage);
  EXPECT_EQ(output.err(),
            "kesmor: --raw writes the bytes as stored, which could act on the terminal: send it "
            "to a file or a pipe\n");
  std::fclose(terminal);
  ::close(master);
}

TEST(ShowBulletinTest, FindsTheBoardsFileInAnyCase) {
  ShownBoard board;
  board.WriteFile("bullet3.clr", "\x1b[32mthird\r\n");
  Shown shown = Show(board, 3, /*ansi=*/true, /*raw=*/false);
  EXPECT_EQ(shown.status, exit_status::kOk);
  EXPECT_EQ(shown.out, "\x1b[32mthird\r\n");
}

TEST(ShowBulletinTest, RefusalsGiveOneLineAndTheirStatus) {
  struct {
    const char* name;
    int n;
    bool ansi;
    int status;
    const char* err;
  } cases[] = {
      {"slot_0", 0, false, exit_status::kUsage, "kesmor: no slot 0: slots are numbered 1 to 20\n"},
      {"slot_21", 21, false, exit_status::kUsage,
       "kesmor: no slot 21: slots are numbered 1 to 20\n"},
      {"free_slot", 2, false, exit_status::kRefused, "kesmor: slot 2 is free\n"},
      {"no_file", 3, true, exit_status::kNoSource, "kesmor: slot 3 has no BULLET3.CLR\n"},
  };
  ShownBoard board;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Shown shown = Show(board, c.n, c.ansi, /*raw=*/false);
    EXPECT_EQ(shown.status, c.status);
    EXPECT_EQ(shown.err, c.err);
    EXPECT_EQ(shown.out, "");
  }
}

TEST(ShowBulletinTest, ANameThatIsNoRegularFileIsRefusedUnopened) {
  for (testing::SpecialFile kind : testing::MakeableSpecialFiles()) {
    SCOPED_TRACE(testing::SpecialFileName(kind));
    ShownBoard board;
    testing::MakeSpecialFile(board.board_path() / "BULLET3.BBS", kind);
    Shown shown = Show(board, 3, /*ansi=*/false, /*raw=*/false);
    EXPECT_EQ(shown.status, exit_status::kRefused);
    EXPECT_EQ(shown.out, "");
    EXPECT_NE(shown.err.find("kesmor: BULLET3.BBS is a "), std::string::npos) << shown.err;
  }
  ShownBoard board;
  std::filesystem::create_directory(board.board_path() / "BULLET3.BBS");
  EXPECT_EQ(Show(board, 3, false, false).err,
            "kesmor: BULLET3.BBS is a directory, not a regular file\n");
}

TEST(ShowBulletinTest, FollowsOnlyASymlinkOfThisUserOrTheDirectorysOwner) {
  ShownBoard board;
  TempBoard elsewhere;
  elsewhere.WriteFile("secret", "only root may read this\r\n");
  const std::filesystem::path link = board.board_path() / "BULLET3.BBS";
  std::filesystem::create_symlink(elsewhere.board_path() / "secret", link);
  EXPECT_EQ(Show(board, 3, false, false).out, "only root may read this\r\n");
  if (::geteuid() != 0) GTEST_SKIP() << "giving a symlink to another user needs root";
  ASSERT_EQ(::lchown(link.c_str(), 65534, 65534), 0);
  Shown shown = Show(board, 3, false, false);
  EXPECT_EQ(shown.status, exit_status::kRefused);
  EXPECT_EQ(shown.out, "");
  EXPECT_EQ(shown.err,
            "kesmor: BULLET3.BBS is a symlink made by another user (uid 65534): not followed\n");
}

TEST(ShowBulletinTest, AMissingDataFileGivesItsRuntimeError) {
  ShownBoard board;
  board.RemoveFile("KESMOR.DAT");
  Shown shown = Show(board, 1, false, false);
  EXPECT_EQ(shown.status, 2);
  EXPECT_EQ(shown.err, "Runtime error 002 at 0110:0100.\n");
  EXPECT_EQ(shown.out, "");
}

// A pseudo-terminal whose slave side a subcommand writes to, unchanged by the line discipline
// (raw: a LF stays a LF), and whose master side the test reads.
class RawTerminal {
 public:
  RawTerminal() {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) return;
    slave_ = std::fopen(::ptsname(master_), "w");
    if (slave_ == nullptr) return;
    termios modes{};
    ::tcgetattr(::fileno(slave_), &modes);
    ::cfmakeraw(&modes);
    ::tcsetattr(::fileno(slave_), TCSANOW, &modes);
  }
  ~RawTerminal() {
    if (slave_ != nullptr) std::fclose(slave_);
    if (master_ >= 0) ::close(master_);
  }
  RawTerminal(const RawTerminal&) = delete;
  RawTerminal& operator=(const RawTerminal&) = delete;

  std::FILE* slave() const { return slave_; }
  // Every byte written so far.
  std::string Read() const {
    std::string bytes;
    pollfd ready{master_, POLLIN, 0};
    while (::poll(&ready, 1, 50) == 1 && (ready.revents & POLLIN) != 0) {
      char piece[4096];
      const ssize_t got = ::read(master_, piece, sizeof piece);
      if (got <= 0) break;
      bytes.append(piece, static_cast<std::size_t>(got));
    }
    return bytes;
  }

 private:
  int master_ = -1;
  std::FILE* slave_ = nullptr;
};

// To a terminal the bulletin ends with the attributes reset and the cursor at the start of a line,
// a line end added only where the bulletin did not leave one; to a file the bytes stay the
// filter's alone (ShowsThePlainOrTheAnsiFileFiltered).
TEST(ShowBulletinTest, ToATerminalItEndsWithTheAttributesResetAtALineStart) {
  struct Case {
    std::string stored;
    std::string shown;  // on the terminal
  };
  const Case cases[] = {
      // Black on black and no line end: the shell's prompt would be invisible, glued to "News".
      {"\x1b[1;33mNews\x1b[30;40m", "\x1b[1;33mNews\x1b[30;40m\x1b[0m\r\n"},
      {"\x1b[1;33mNews\r\n", "\x1b[1;33mNews\r\n\x1b[0m"},
      // Colours after the last line end leave the cursor where the line end put it.
      {"News\r\n\x1b[30;40m", "News\r\n\x1b[30;40m\x1b[0m"},
      // A CR alone, a cursor move or a byte 26 after text: not a fresh line.
      {"News\r", "News\r\x1b[0m\r\n"},
      {"News\n\x1b[5;1H", "News\n\x1b[5;1H\x1b[0m\r\n"},
      {"News\x1a\r\n", "News\x1b[0m\r\n"},
      {"", "\x1b[0m"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Printable(c.stored, 80));
    ShownBoard board;
    board.WriteFile("BULLET3.CLR", c.stored);
    RawTerminal terminal;
    ASSERT_NE(terminal.slave(), nullptr);
    CapturedOutput output;
    SubcommandContext context = output.Context(board.board_path());
    context.out = terminal.slave();
    EXPECT_EQ(ShowBulletin(context, 3, /*ansi=*/true, /*raw=*/false, Charset::kUtf8),
              exit_status::kOk);
    EXPECT_EQ(testing::Printable(terminal.Read(), 200), testing::Printable(c.shown, 200));
    EXPECT_EQ(output.err(), "");

    // The same bulletin to a file: its bytes as filtered, nothing added.
    Shown to_file = Show(board, 3, /*ansi=*/true, /*raw=*/false);
    EXPECT_EQ(to_file.out, FilterBulletin(c.stored, Charset::kUtf8));
  }
}

}  // namespace
}  // namespace kesmor
