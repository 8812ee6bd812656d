// The real program in tmux adding a bulletin from a source that is slow to read: a read gate holds
// each piece of the copy until the test lets it through, so the copy lasts as long as the test
// needs, without large files. The gate needs CAP_SYS_ADMIN (CI runs as root); without it the
// tests skip themselves.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <string>

#include "support/add_in_tmux.h"
#include "support/demo_in_tmux.h"
#include "support/read_gate.h"

namespace kesmor::testing {
namespace {

using std::chrono::milliseconds;

// Longer than the program waits before it shows how far a copy is (half a second).
constexpr milliseconds kLongerThanTheProgressWaits{600};

constexpr char kNotice[] = "80 x 25 (it is 40 x 10).";

// A file of holes, quick to make: three pieces of the program's copy, or many more where it
// reads in smaller ones.
constexpr std::uintmax_t kSize = std::uintmax_t{24} << 20;

// The pane's terminal as the program sees it, opened beside the program (never as a controlling
// terminal): its size, and the bytes typed that nobody has read yet.
class PaneTerminal {
 public:
  explicit PaneTerminal(const TmuxSession& session)
      : fd_(::open(session.Format("#{pane_tty}").c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC)) {}
  ~PaneTerminal() {
    if (fd_ >= 0) ::close(fd_);
  }
  PaneTerminal(const PaneTerminal&) = delete;
  PaneTerminal& operator=(const PaneTerminal&) = delete;

  bool Is(int columns, int rows) const {
    winsize size{};
    return ::ioctl(fd_, TIOCGWINSZ, &size) == 0 && size.ws_col == columns && size.ws_row == rows;
  }
  int Unread() const {
    int bytes = -1;
    return ::ioctl(fd_, FIONREAD, &bytes) == 0 ? bytes : -1;
  }

 private:
  int fd_;
};

class SlowAddTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
    if (!ReadGate::Available()) GTEST_SKIP() << "a read gate needs CAP_SYS_ADMIN";
    { std::ofstream(big_, std::ios::binary) << "big\r\n"; }
    std::filesystem::resize_file(big_, kSize);
    gate_.emplace(big_);
    demo_.emplace(TmuxOptions{}, [](const std::filesystem::path& board) {
      // AnsiFiles off: one file to copy, no question for an ANSI file.
      std::ofstream(board / "KESMOR.CFG", std::ios::binary)
          << "No\r\nYes\r\nProgress\r\n0;33;44\r\n0;30;47\r\n";
    });
    ASSERT_TRUE(demo_->WaitForMainScreen());
    ASSERT_TRUE(AnswerAddQuestions(session(), "a", {"3", "Big one", big_.string(), std::nullopt}));
    // The copy has begun and waits for its first piece.
    ASSERT_TRUE(gate_->WaitForReader()) << session().Capture();
  }

  TmuxSession& session() { return demo_->session(); }

  TempDirectory outside_;
  std::filesystem::path big_ = outside_.path() / "BIG.TXT";
  std::optional<DemoBoardInTmux> demo_;
  // Goes first, so that a program held at it is let go before its pane is.
  std::optional<ReadGate> gate_;
};

TEST_F(SlowAddTest, TheStatusLineShowsHowFarTheCopyIsAndIsAsItWasAfterIt) {
  ASSERT_TRUE(gate_->PassAfter(kLongerThanTheProgressWaits));
  ASSERT_TRUE(session().WaitForText(" to BULLET3.BBS: ")) << session().Capture();
  // A long name gives way at its start: the percentage stays in sight.
  EXPECT_TRUE(
      std::regex_match(session().Row(18), std::regex(R"(.*BIG\.TXT to BULLET3\.BBS: \d+% *)")))
      << session().Row(18);
  gate_->Open();
  ASSERT_TRUE(session().WaitForText("3) Big one")) << session().Capture();
  EXPECT_TRUE(session().WaitForRow(18, std::string(80, ' ')));
  EXPECT_FALSE(session().BellRang());
  EXPECT_EQ(std::filesystem::file_size(demo_->board() / "BULLET3.BBS"), kSize + 3);
}

TEST_F(SlowAddTest, KeysTypedBehindTheTooSmallNoticeDuringTheCopyNeverAct) {
  PaneTerminal terminal(session());
  session().Resize(40, 10);
  // The program, held at the gate, finds the new size when its next piece comes.
  ASSERT_TRUE(WaitUntil([&] { return terminal.Is(40, 10); }));
  // That piece comes late enough for the progress to be drawn as well. The signal of the resize
  // may make the kernel start the read of a piece again once it is let through: pieces go through
  // one by one until the program has drawn the notice.
  ASSERT_TRUE(gate_->PassAfter(kLongerThanTheProgressWaits));
  ASSERT_TRUE(gate_->WaitForReader());
  for (int piece = 0; piece < 2 && !session().WaitForText(kNotice, milliseconds(2000)); ++piece) {
    gate_->Pass();
    ASSERT_TRUE(gate_->WaitForReader());
  }
  ASSERT_TRUE(session().WaitForText(kNotice)) << session().Capture();
  // Typed blind while the copy waits for its next piece: a delete of slot 5, confirmed.
  session().SendText("d5");
  session().SendKey("Enter");
  session().SendText("y");
  ASSERT_TRUE(WaitUntil([&] { return terminal.Unread() == 4; })) << terminal.Unread();
  gate_->Pass();
  ASSERT_TRUE(gate_->WaitForReader());
  // The copy's next step took them in, behind the notice, and dropped them.
  EXPECT_EQ(terminal.Unread(), 0);
  session().Resize(80, 25);
  ASSERT_TRUE(WaitUntil([&] { return terminal.Is(80, 25); }));
  gate_->Open();
  ASSERT_TRUE(session().WaitForText("3) Big one")) << session().Capture();
  // C writes the menus: once BULLETIN.BBS is there, every key typed before it has been acted on.
  session().SendKey("c");
  ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(demo_->board() / "BULLETIN.BBS"); }))
      << session().Capture();
  EXPECT_TRUE(session().WaitForText("5) Door games guide")) << session().Capture();
  EXPECT_TRUE(std::filesystem::exists(demo_->board() / "BULLET5.BBS"));
  EXPECT_EQ(demo_->ReadFile("KESMOR.DAT").substr(4 * 32, 32), "Door games guide              \r\n");
  EXPECT_TRUE(session().WaitForRow(18, std::string(80, ' ')));
}

}  // namespace
}  // namespace kesmor::testing
