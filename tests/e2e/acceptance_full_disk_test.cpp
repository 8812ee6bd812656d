// The real program in tmux on a copy of the demo board that lies on a small file system of its own,
// which fills up: a bulletin that does not fit is refused whole, and menus that cannot be written
// end the program with the disk-full error, leaving the old menu file as it was.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>

#include "support/add_in_tmux.h"
#include "support/demo_in_tmux.h"

namespace kesmor::testing {
namespace {

constexpr std::uintmax_t kPage = 4096;

// A 128 KB memory file system mounted on a fresh directory for the test's life (root only).
class SmallDisk {
 public:
  SmallDisk() : mount_point_(scratch_.path() / "disk") {
    std::filesystem::create_directory(mount_point_);
    mounted_ =
        ::geteuid() == 0 && ::mount("tmpfs", mount_point_.c_str(), "tmpfs", 0, "size=128k") == 0;
  }
  ~SmallDisk() {
    if (mounted_) ::umount2(mount_point_.c_str(), MNT_DETACH);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool mounted() const { return mounted_; }
  const std::filesystem::path& path() const { return mount_point_; }
  // A copy of the demo board in a new directory on the disk; its path.
  std::filesystem::path PutDemoBoard() const {
    std::filesystem::path board = mount_point_ / "board";
    std::filesystem::create_directory(board);
    CopyBoard(KESMOR_DEMO_DIR, board.string());
    return board;
  }

  std::uintmax_t FreeBytes() const {
    struct statvfs facts {};
    ::statvfs(mount_point_.c_str(), &facts);
    return static_cast<std::uintmax_t>(facts.f_bavail) * facts.f_frsize;
  }
  // Fills the disk with a file of its own until `keep` bytes are left free.
  void LeaveFree(std::uintmax_t keep, const std::string& name) {
    std::ofstream filler(mount_point_ / name, std::ios::binary);
    filler << std::string(FreeBytes() - keep, 'f');
  }

 private:
  TempDirectory scratch_;
  std::filesystem::path mount_point_;
  bool mounted_ = false;
};

TEST(AcceptanceFullDiskTest, BulletinThatDoesNotFitIsRefusedWholeAndMenusEndWithError101) {
  if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
  SmallDisk disk;
  if (!disk.mounted()) GTEST_SKIP() << "cannot mount a small file system here (needs root)";
  const std::filesystem::path board = disk.PutDemoBoard();
  // Six pages: one copy of it fits in the room left below, the plain and the ANSI copy do not.
  std::ofstream(board / "BIG.TXT", std::ios::binary) << std::string(6 * kPage, 'b');
  std::ofstream(board / "BULLETIN.BBS", std::ios::binary) << "old menu\r\n";
  disk.LeaveFree(9 * kPage, "filler");
  const std::map<std::string, std::string> before = FilesOf(board);

  TmuxOptions options;
  options.directory = board;
  TmuxSession session(KESMOR_BINARY, options);
  ASSERT_TRUE(session.WaitForText("OPTIONS:", std::chrono::seconds(60)));
  ASSERT_FALSE(session.BellRang());

  ASSERT_TRUE(AnswerAddQuestions(session, "a", {"3", "Too big", "BIG.TXT", ""}));
  EXPECT_TRUE(session.WaitForBell());
  // Add's question coming up for the next key shows that the refused Add has ended, with all it
  // did on the screen and on disk.
  session.SendKey("a");
  ASSERT_TRUE(session.WaitForText("Enter the bulletin number:"));
  EXPECT_EQ(session.Row(6),
            "    3) " + std::string(30, '.') + "       13) " + std::string(30, '.') + "  ");
  EXPECT_EQ(FilesOf(board), before);
  // No number: Add ends, saving the table as it was. The cleared question shows only once the
  // program waits for its next key, after the save.
  session.SendKey("Enter");
  ASSERT_TRUE(session.WaitForRow(18, std::string(80, ' ')));
  ASSERT_TRUE(session.WaitForFormat("#{cursor_flag}", "0"));
  EXPECT_EQ(FilesOf(board), before);

  // Nothing left at all: the new menu cannot be written, the old one stays whole.
  disk.LeaveFree(0, "filler2");
  session.SendKey("c");
  EXPECT_EQ(session.WaitForExit(), 101);
  const std::regex report("Runtime error 101 at [0-9A-F]{4}:[0-9A-F]{4}\\. *");
  EXPECT_TRUE(WaitUntil([&] { return std::regex_match(session.Row(1), report); }))
      << session.Capture();
  EXPECT_EQ(FilesOf(board), before);
}

// A bulletin given for both files needs room for the two new files and little more: nothing of
// it is written twice, and what the add replaces is kept by rename.
TEST(AcceptanceFullDiskTest, AnAddNeedsRoomForItsNewFilesOnly) {
  if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
  SmallDisk disk;
  if (!disk.mounted()) GTEST_SKIP() << "cannot mount a small file system here (needs root)";
  const std::filesystem::path board = disk.PutDemoBoard();
  // Outside the small disk; with either header line in front each copy fills six pages.
  TempDirectory outside;
  const std::string text(6 * kPage - 32, 'b');
  std::ofstream(outside.path() / "BIG.TXT", std::ios::binary) << text;
  // The two new files, KESMOR.DAT's new copy and the journal: 14 pages, and a spare one.
  disk.LeaveFree(15 * kPage, "filler");

  TmuxOptions options;
  options.directory = board;
  TmuxSession session(KESMOR_BINARY, options);
  ASSERT_TRUE(session.WaitForText("OPTIONS:", std::chrono::seconds(20))) << session.Capture();
  ASSERT_TRUE(AnswerAddQuestions(session, "a",
                                 {"3", "Just fits", (outside.path() / "BIG.TXT").string(), ""}));
  ASSERT_TRUE(session.WaitForText("3) Just fits")) << session.Capture();
  EXPECT_FALSE(session.BellRang());
  EXPECT_EQ(ReadBytes(board / "BULLET3.BBS"), "\x0c\r\n" + text);
  EXPECT_EQ(ReadBytes(board / "BULLET3.CLR"), "\x1b[2J\x1b[1;1f\x1b[0;37;40m\r\n" + text);
}

}  // namespace
}  // namespace kesmor::testing
