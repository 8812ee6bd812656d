#include "panel/work_progress.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "operations/operations.h"
#include "operations/program.h"
#include "panel/status_line.h"
#include "platform/renderer.h"
#include "support/entry_board.h"

namespace kesmor {
namespace {

using testing::EntryBoard;
using testing::EventLog;
using testing::FakeClock;
using testing::HeadlessDisplay;
using testing::ScriptedKeyboard;

TEST(WorkProgressTest, TextSaysWhatIsCopiedAndHowFar) {
  EXPECT_EQ(ProgressText(FileWork{{"NEW.TXT"}, "BULLET5.BBS"}, 0, 1000),
            "Copying NEW.TXT to BULLET5.BBS: 0%");
  EXPECT_EQ(ProgressText(FileWork{{"NEW.TXT"}, "BULLET5.BBS"}, 455, 1000),
            "Copying NEW.TXT to BULLET5.BBS: 45%");
  EXPECT_EQ(ProgressText(FileWork{{"HEADER", "TFILE"}, "BULLET5.CLR"}, 7, 7),
            "Copying HEADER+TFILE to BULLET5.CLR: 100%");
  EXPECT_EQ(ProgressText(FileWork{{"EMPTY"}, "BULLET5.BBS"}, 0, 0),
            "Copying EMPTY to BULLET5.BBS: 100%");
}

// The file system itself in small pieces, each taking `step` milliseconds of the fake clock; what
// the status line showed is noted at every piece.
class SlowFiles : public PosixFileSystem {
 public:
  SlowFiles(EventLog& log, const ScreenMemory& screen, int step)
      : log_(log), screen_(screen), step_(step) {}
  int CopyRange(int in, int out, std::size_t max, std::size_t* copied) override {
    rows_.push_back(screen_.RowText(kStatusLine));
    log_.Advance(step_);
    return PosixFileSystem::CopyRange(in, out, std::min<std::size_t>(max, 64 << 10), copied);
  }
  const std::vector<std::string>& rows() const { return rows_; }

 private:
  EventLog& log_;
  const ScreenMemory& screen_;
  int step_;
  std::vector<std::string> rows_;
};

// An add of a 1 MB bulletin whose pieces take `step` ms each: the status line as it was at every
// piece, and after the add.
struct AddSeen {
  std::vector<std::string> rows;
  std::string after;
  std::string before;
  std::size_t keys_left = 0;
};

AddSeen AddSlowly(int step) {
  EntryBoard board(/*ansi_files=*/false, {});
  board.WriteFile("NEW.TXT", std::string(1 << 20, 'n'));
  SlowFiles files(board.log(), board.screen(), step);
  board.program().session.board.set_files(files);
  // A key typed while the file work runs waits for the next question.
  board.keyboard().Line("5").Line("New one").Line("NEW.TXT").Type("q");
  AddBulletin(board.program());
  AddSeen seen;
  seen.rows = files.rows();
  seen.before = seen.rows.front();
  seen.after = board.screen().RowText(kStatusLine);
  seen.keys_left = board.keyboard().remaining();
  // KESMOR.DAT stays open on the slow files, which go first.
  (void)board.program().session.data_file.Close();
  return seen;
}

TEST(WorkProgressTest, LongFileWorkShowsHowFarItIsAndLeavesTheStatusLineAsItWas) {
  const AddSeen seen = AddSlowly(100);
  // 16 pieces of 64 KB and the end: 1.7 s.
  ASSERT_EQ(seen.rows.size(), 17u);
  std::vector<std::string> shown;
  for (std::size_t i = 0; i < seen.rows.size(); ++i) {
    const std::string& row = seen.rows[i];
    if (row == seen.before) {
      // Nothing before half a second, and nothing once it shows.
      EXPECT_TRUE(shown.empty()) << i;
      EXPECT_LT(i, 7u);
      continue;
    }
    ASSERT_TRUE(row.starts_with("Copying NEW.TXT to BULLET5.BBS: ")) << row;
    EXPECT_EQ(row.size(), 80u);
    if (shown.empty() || shown.back() != row) shown.push_back(row);
  }
  ASSERT_FALSE(shown.empty());
  EXPECT_TRUE(shown.front().starts_with("Copying NEW.TXT to BULLET5.BBS: 3"));  // 6 of 16 pieces
  // Redrawn at most four times a second: 1.2 s shown.
  EXPECT_LE(shown.size(), 5u);
  EXPECT_GE(shown.size(), 3u);
  EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end(), [](const auto& a, const auto& b) {
    return std::stoi(a.substr(32)) < std::stoi(b.substr(32));
  }));
  EXPECT_EQ(seen.after, seen.before);
  EXPECT_EQ(seen.keys_left, 1u);
}

TEST(WorkProgressTest, FastFileWorkNeverShows) {
  const AddSeen seen = AddSlowly(20);  // 0.34 s in all
  for (const std::string& row : seen.rows) EXPECT_EQ(row, seen.before);
  EXPECT_EQ(seen.after, seen.before);
}

TEST(WorkProgressTest, ControlBytesOfATypedNameReachTheTerminalAsGlyphs) {
  ScreenMemory blank;
  blank.set_video_mode(3);
  blank.Fill(' ', 0x07);
  blank.set_cursor_shape(kHiddenCursorShape);
  ScreenMemory screen = blank;
  HeadlessDisplay display;
  EventLog log;
  FakeClock clock(log);
  ScriptedKeyboard keyboard;
  WorkProgress progress(screen, display, keyboard, clock, kStatusLine);
  // An OSC setting the title, the bell that ends it, and an 8-bit CSI.
  const FileWork copy{{"\x1b]0;x\x07\x9b.TXT"}, "BULLET5.BBS"};
  progress.FileWorkAdvanced(copy, 0, 100);
  log.Advance(WorkProgress::kShowAfter);
  progress.FileWorkAdvanced(copy, 45, 100);

  const struct {
    Charset charset;
    std::string name;
  } cases[] = {
      {Charset::kUtf8, "\xe2\x86\x90]0;x\xe2\x80\xa2\xc2\xa2.TXT"},  // the PC's arrow, bullet, cent
      {Charset::kCp437, "?]0;x.c.TXT"},
      {Charset::kAscii, "?]0;x.?.TXT"},
  };
  for (const auto& c : cases) {
    TerminalCodes codes = TerminalCodes::Ansi();
    codes.charset = c.charset;
    Renderer renderer(codes);
    renderer.Render(blank, {25, 80});
    EXPECT_EQ(renderer.Render(screen, {25, 80}),
              "\x1b[18;1H\x1b[37mCopying " + c.name + " to BULLET5.BBS: 45%");
  }
}

}  // namespace
}  // namespace kesmor
