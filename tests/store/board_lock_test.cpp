// The board's lock: only a user who may write the board can take it, a file system without locks
// is said to be one, a lock file the program did not make is refused with its owner named, and a
// busy board names the program holding it.
#include "store/board_lock.h"
#include "store/board_directory.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "cli/board_change.h"
#include "store/hidden_names.h"
#include "support/captured_output.h"
#include "support/faulty_file_system.h"
#include "support/headless.h"
#include "support/non_regular_files.h"
#include "support/subcommand_run.h"

namespace kesmor::testing {
namespace {

// The reports expected below call this id "nobody", so the system's user list has to know it by
// that name.
constexpr uid_t kNobody = 65534;

// The two bulletins differ in their text, so a swap shows: afterwards BULLET1.BBS reads "two".
void WriteBoard(const TempBoard& board) {
  board.WriteFile("KESMOR.CFG", "No\r\nNo\r\nLock test\r\n0;33;44;\r\n0;30;47;\r\n");
  board.WriteFile("KESMOR.DAT", DataFileOf({"One", "Two"}));
  board.WriteFile("BULLET1.BBS", "one\r\n");
  board.WriteFile("BULLET2.BBS", "two\r\n");
}

std::string LockPath(const TempBoard& board) { return (board.board_path() / kLockFileName); }

std::string UserNamed(uid_t user) {
  const passwd* entry = ::getpwuid(user);
  // A user without an entry in the user list is told by number.
  return entry != nullptr ? entry->pw_name : std::to_string(user);
}

// A child process that holds something on the board until the test is done with it: `hold` runs
// in the child (as nobody when asked) and gives what the child reports; then the child waits to
// be killed.
class Holder {
 public:
  // Returns only when the child has reported or died, so the lock or file is already held when the
  // test goes on. said() is then what `hold` gave, -1 if the child could not become nobody, or -2
  // if no report came.
  Holder(const std::function<int()>& hold, bool as_nobody) {
    int ends[2];
    if (::pipe(ends) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(ends[0]);
      int said = -1;
      // The group is changed first: once the user id is given up, the process may no longer change
      // its group.
      if (!as_nobody || (::setgid(kNobody) == 0 && ::setuid(kNobody) == 0)) said = hold();
      (void)::write(ends[1], &said, sizeof said);
      // The child must never return from here, or it would run the rest of the test a second time;
      // what it holds lasts until it is killed.
      for (;;) ::pause();
    }
    ::close(ends[1]);
    // The parent has closed its own copy of the write end, so a child that dies without a word
    // gives end of file here instead of a read that never returns.
    if (::read(ends[0], &said_, sizeof said_) != sizeof said_) said_ = -2;
    ::close(ends[0]);
  }
  ~Holder() {
    // pid_ is still -1 when the pipe or the fork failed, and kill(-1) would signal every process
    // this user may signal.
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  // A copy would kill and wait for the same child twice.
  Holder(const Holder&) = delete;
  Holder& operator=(const Holder&) = delete;

  pid_t pid() const { return pid_; }
  int said() const { return said_; }

 private:
  pid_t pid_ = -1;
  int said_ = -2;
};

BoardChange Swap() {
  BoardChange change;
  change.verb = BoardChange::Verb::kSwap;
  change.first = 1;
  change.second = 2;
  return change;
}

TEST(BoardLockTest, AUserWhoMayOnlyReadTheBoardCannotHoldItOff) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run a child as another user";
  HeadlessMachine machine;
  WriteBoard(machine);
  std::filesystem::permissions(machine.board_path(), std::filesystem::perms(0755));
  // The temporary lock is released at the end of this statement, but its file stays, so the reader
  // below finds one to try.
  ASSERT_TRUE(
      BoardLock().Acquire(BoardDirectory(machine.board_path())).taken());  // the lock file is there
  const std::string directory = machine.board_path();
  const std::string lock_file = LockPath(machine);
  // The reader locks the directory, and what it can open of the lock file, for good.
  const Holder reader(
      [&] {
        // A descriptor open for reading is enough to flock a directory, so the reader gets this
        // lock, and the board must not depend on it.
        const int board = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY);
        if (board < 0 || ::flock(board, LOCK_EX | LOCK_NB) != 0) return -1;
        // The lock file is expected to refuse this open. The result 0 would mean that the reader
        // holds a lock on it, and -1 that it did not even lock the directory.
        const int fd = ::open(lock_file.c_str(), O_RDONLY);
        if (fd < 0) return errno;
        struct flock part = {};
        part.l_type = F_RDLCK;
        return ::fcntl(fd, F_OFD_SETLK, &part) == 0 ? 0 : errno;
      },
      /*as_nobody=*/true);
  ASSERT_EQ(reader.said(), EACCES) << "the reader opened the lock file";

  // Both the subcommand and the full program have to get the board while the reader still holds
  // its lock on the directory.
  const SubcommandEnd script =
      RunSubcommand(KESMOR_BINARY, machine.board_path(), {"swap", "1", "2"});
  EXPECT_EQ(script.status, 0) << script.errors;
  EXPECT_EQ(machine.ReadFile("BULLET1.BBS"), "two\r\n");
  machine.keyboard().Type("X");
  const ProgramEnd end = machine.Run();
  EXPECT_EQ(end.status, 0) << end.report;
}

// Made once, empty, for the board directory's owner and group, open to the group only where the
// group may write the board; an operator's file open to more is replaced by a fresh one, so that
// no one who opened it meanwhile holds the new one.
TEST(BoardLockTest, TheLockFileIsMadeForTheBoardsOwnerAndStays) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give the board away";
  struct Case {
    mode_t board_mode;
    uid_t board_owner;
    mode_t planted;  // this user's lock file already there with that mode; 0: none
    mode_t expected;
    uid_t expected_owner;
  };
  // The expected mode follows the board's group write bit: 0770 and 0775 have it and give 0660,
  // 0755 and 0700 do not and give 0600. The planted modes 0666 and 0646 are open to more than
  // that, so those files are replaced.
  for (const Case c : {Case{0755, 0, 0, 0600, 0}, Case{0770, kNobody, 0, 0660, kNobody},
                       Case{0700, kNobody, 0, 0600, kNobody}, Case{0755, 0, 0666, 0600, 0},
                       Case{0775, 0, 0646, 0660, 0}}) {
    TempBoard board;
    WriteBoard(board);
    ASSERT_EQ(::chown(board.board_path().c_str(), c.board_owner, c.board_owner), 0);
    ASSERT_EQ(::chmod(board.board_path().c_str(), c.board_mode), 0);
    // Whoever opened the planted file and locks it holds nothing once it is replaced.
    struct stat planted {};
    int opened_before = -1;
    if (c.planted != 0) {
      board.WriteFile(kLockFileName, "");
      ASSERT_EQ(::chmod(LockPath(board).c_str(), c.planted), 0);
      opened_before = ::open(LockPath(board).c_str(), O_RDWR | O_CLOEXEC);
      ASSERT_GE(opened_before, 0);
      struct flock whole = {};
      whole.l_type = F_WRLCK;
      whole.l_whence = SEEK_SET;
      // This kind of lock belongs to the open file and not to the process, so it would also stop
      // Acquire in this same process. Acquire can therefore succeed only on another file. A length
      // of 0 covers the file to its end.
      ASSERT_EQ(::fcntl(opened_before, F_OFD_SETLK, &whole), 0);
      ASSERT_EQ(::fstat(opened_before, &planted), 0);
    }
    const std::string which =
        "board " + std::to_string(c.board_mode) + " planted " + std::to_string(c.planted);
    // The first run makes or replaces the file; the second finds it there and must leave its mode
    // and owner right.
    for (int run = 0; run < 2; ++run) {
      BoardLock lock;
      ASSERT_TRUE(lock.Acquire(BoardDirectory(board.board_path())).taken()) << which;
    }
    struct stat info;
    ASSERT_EQ(::lstat(LockPath(board).c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(info.st_mode & 07777, c.expected) << which;
    EXPECT_EQ(info.st_uid, c.expected_owner) << which;
    EXPECT_EQ(info.st_size, 0) << which;
    if (c.planted != 0) {
      // The old file is still open here, so its inode number cannot have been given to the new
      // file, and different numbers prove a replacement.
      EXPECT_NE(info.st_ino, planted.st_ino) << which;
      ::close(opened_before);
    }
  }
}

TEST(BoardLockTest, AFileSystemWithoutLocksIsSaidToBeOne) {
  for (int error : {ENOLCK, EINVAL, EOPNOTSUPP, ENOSYS, EBADF}) {
    HeadlessMachine machine;
    WriteBoard(machine);
    const auto before = machine.Files();
    FaultyFileSystem twin;
    twin.RefuseLocks(error);
    machine.program().session.board.set_files(twin);
    const ProgramEnd end = machine.Run();
    EXPECT_EQ(end.status, 162) << error;
    EXPECT_TRUE(end.report.starts_with("Runtime error 162 at 0110:0103.\r\n")) << end.report;

    CapturedOutput output;
    SubcommandContext context = output.Context(machine.board_path());
    // The subcommand runs inside this process so that the twin can stand under it; a separate
    // binary could not be given one.
    context.files = &twin;
    EXPECT_EQ(RunBoardChange(context, Swap()), 69) << error;
    EXPECT_EQ(machine.Files(), before);
    // The full texts quote the system's message for the error, so they are compared for ENOLCK
    // alone.
    if (error != ENOLCK) continue;
    EXPECT_EQ(end.report,
              "Runtime error 162 at 0110:0103.\r\n"
              "The board's file system offers no locks (No locks available): see " +
                  LockPath(machine) + "\r\n");
    EXPECT_EQ(output.err(), "kesmor: the file system of the board " +
                                machine.board_path().string() +
                                " offers no locks (No locks available): nothing done\n");
  }
}

// One thing that can stand in the lock file's place: how to put it there, and which reasons the
// report must add.
struct Planted {
  std::string name;
  std::function<void(const TempBoard&)> plant;
  std::string lines;  // after the report's first line and the one naming the file
};

std::vector<Planted> PlantedFiles() {
  const std::string others =
      "It belongs to user nobody, who is not one of the board's operators.\r\n";
  std::vector<Planted> planted = {
      {"another user's file",
       [](const TempBoard& board) {
         board.WriteFile(kLockFileName, "");
         ASSERT_EQ(::chown(LockPath(board).c_str(), kNobody, kNobody), 0);
         ASSERT_EQ(::chmod(LockPath(board).c_str(), 0600), 0);
       },
       others},
      {"another user's symlink to a file of the board",
       [](const TempBoard& board) {
         std::filesystem::create_symlink("BULLET1.BBS", LockPath(board));
         // lchown changes the link itself and not BULLET1.BBS, so the report must give two
         // reasons: the type and the owner.
         ASSERT_EQ(::lchown(LockPath(board).c_str(), kNobody, kNobody), 0);
       },
       "It is not a regular file.\r\n" + others},
      {"a dangling symlink",
       [](const TempBoard& board) { std::filesystem::create_symlink("/nowhere", LockPath(board)); },
       "It is not a regular file.\r\n"},
      {"a directory",
       [](const TempBoard& board) { std::filesystem::create_directory(LockPath(board)); },
       "It is not a regular file.\r\n"},
      {"a second name of a board file",
       [](const TempBoard& board) {
         board.WriteFile("SPARE", "");
         // Owner, type and mode are as they should be, which leaves the second name as the only
         // reason to refuse.
         ASSERT_EQ(::chmod((board.board_path() / "SPARE").c_str(), 0600), 0);
         std::filesystem::create_hard_link(board.board_path() / "SPARE", LockPath(board));
       },
       "It has a second name (a hard link).\r\n"},
  };
  for (SpecialFile kind : MakeableSpecialFiles()) {
    planted.push_back({SpecialFileName(kind),
                       [kind](const TempBoard& board) { MakeSpecialFile(LockPath(board), kind); },
                       "It is not a regular file.\r\n"});
  }
  return planted;
}

TEST(BoardLockTest, ALockFileThatIsNotTheProgramsIsRefusedAndLeftAsItIs) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give files away";
  for (const Planted& p : PlantedFiles()) {
    HeadlessMachine machine;
    WriteBoard(machine);
    // A failed ASSERT inside `plant` leaves only that function; this wrapper ends the test as
    // well, so no run is judged on a half-made board.
    ASSERT_NO_FATAL_FAILURE(p.plant(machine)) << p.name;
    struct stat planted;
    ASSERT_EQ(::lstat(LockPath(machine).c_str(), &planted), 0);
    const auto before = machine.Files();

    const ProgramEnd end = machine.Run();
    EXPECT_EQ(end.status, 5) << p.name;
    EXPECT_EQ(end.report,
              "Runtime error 005 at 0110:0104.\r\n"
              "The board's lock file is not the program's own: see " +
                  LockPath(machine) + "\r\n" + p.lines)
        << p.name;
    const SubcommandEnd script =
        RunSubcommand(KESMOR_BINARY, machine.board_path(), {"swap", "1", "2"});
    EXPECT_EQ(script.status, 5) << p.name;
    // The subcommand ends its lines with LF alone where the program's own report has CR LF.
    EXPECT_TRUE(
        script.errors.starts_with("Runtime error 005 at 0110:0104.\nThe board's lock "
                                  "file is not the program's own: see "))
        << script.errors;

    struct stat left;
    ASSERT_EQ(::lstat(LockPath(machine).c_str(), &left), 0);
    // The same inode, mode and owner show that the entry was neither replaced nor altered. lstat
    // is used so that a symlink is judged itself, not its target.
    EXPECT_EQ(left.st_ino, planted.st_ino) << p.name;
    EXPECT_EQ(left.st_mode, planted.st_mode) << p.name;
    EXPECT_EQ(left.st_uid, planted.st_uid) << p.name;
    EXPECT_EQ(machine.Files(), before) << p.name;
  }
}

TEST(BoardLockTest, ABusyBoardNamesTheProcessHoldingIt) {
  HeadlessMachine machine;
  WriteBoard(machine);
  const std::filesystem::path directory = machine.board_path();
  BoardLock* held = nullptr;
  const Holder other(
      [&] {
        // Set only in the child's copy of memory; in the parent `held` stays null. The lock is
        // never deleted, so only the child's death releases it.
        held = new BoardLock;  // held until the child is killed
        return held->Acquire(BoardDirectory(directory)).taken() ? 0 : 1;
      },
      /*as_nobody=*/false);
  ASSERT_EQ(other.said(), 0);
  const std::string holder =
      "process " + std::to_string(other.pid()) + " of user " + UserNamed(::geteuid());

  const ProgramEnd end = machine.Run();
  EXPECT_EQ(end.status, 5);
  EXPECT_EQ(end.report,
            "Runtime error 005 at 0110:0101.\r\nThe board is in use by " + holder + ".\r\n");
  // The program gives up with status 5, while the subcommand waits as long as --wait says and then
  // ends with 75.
  const SubcommandEnd script =
      RunSubcommand(KESMOR_BINARY, directory, {"swap", "1", "2", "--wait", "0.2"});
  EXPECT_EQ(script.status, 75);
  EXPECT_EQ(script.errors, "kesmor: the board " + directory.string() +
                               " is in use by another program, " + holder + " (waited 0.2 s)\n");
  EXPECT_EQ(machine.ReadFile("BULLET1.BBS"), "one\r\n");
}

}  // namespace
}  // namespace kesmor::testing
