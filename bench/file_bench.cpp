// What the program's file work costs next to the same work done in the shell, in one run: a swap
// and a pack against the mv commands that move the same files (each also as a subcommand, the
// whole process timed: start, lock, recovery, load, the moves), and an add against cat and cp,
// each followed by a sync. Then every changing subcommand on a board among --strays other files
// against the cp, mv, rm and printf commands that change the same files, a sync and one `ls -f`
// of the directory: however many names the subcommand looks up, it may list the directory once.
// Last, the subcommands that move files, and add, on a small board whose history is full and
// bounded (each command also moves its originals into the history and drops the oldest entry),
// against the mv, cp or cat commands that move or write the same files and a sync. And `kesmor
// show` of a big bulletin against iconv converting it from code page 437 (skipped without iconv).
// Prints the median times, their ratio and the goal it is held to; for the adds also the bytes the
// program wrote (its own write_bytes in /proc/self/io) against the size of the bulletins it made.
// Ends with status 1 when an operation did not do its work.
//
//   kesmor_file_bench [--mb N] [--pack-mb N] [--runs N] [--strays N] [--show-mb N]
//
// --mb: the size of each file swapped and of each add's source (50 MB); --pack-mb: the size of
// each of the 38 files a pack moves (20 MB); --runs: runs of each side, the median taken (3);
// --strays: the files beside the board that `kesmor list` and the changing subcommands are timed
// among (100,000); --show-mb: the size of the bulletin `kesmor show` shows (10 MB).
// The board lies in the temporary directory (TMPDIR), with its files in the page cache.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/board_listing.h"
#include "operations/operations.h"
#include "operations/program.h"
#include "support/headless.h"
#include "support/reorder_bench.h"
#include "support/subcommand_run.h"

extern char** environ;

namespace kesmor::testing {
namespace {

constexpr std::uint64_t kMegabyte = 1 << 20;

struct Settings {
  std::uint64_t mb = 50;
  std::uint64_t pack_mb = 20;
  int runs = 3;
  int strays = 100000;
  std::uint64_t show_mb = 10;
};

// A file of `size` bytes of `fill`, written in pieces.
void WriteBig(const std::filesystem::path& path, std::uint64_t size, char fill) {
  std::ofstream out(path, std::ios::binary);
  const std::string piece(kMegabyte, fill);
  for (std::uint64_t left = size; left > 0;) {
    const std::uint64_t now = std::min<std::uint64_t>(left, piece.size());
    out.write(piece.data(), static_cast<std::streamsize>(now));
    left -= now;
  }
}

std::uint64_t BytesWritten() {
  std::ifstream io("/proc/self/io");
  std::string key;
  std::uint64_t value = 0;
  while (io >> key >> value) {
    if (key == "write_bytes:") return value;
  }
  return 0;
}

double Seconds(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

bool Shell(const std::filesystem::path& directory, const std::string& commands) {
  const std::string line = "cd '" + directory.string() + "' && " + commands;
  return std::system(line.c_str()) == 0;
}

// Reads the whole of a temporary file, and closes it.
std::string TakeAll(std::FILE* file) {
  std::string bytes;
  std::rewind(file);
  char piece[1 << 16];
  for (std::size_t got; (got = std::fread(piece, 1, sizeof piece, file)) > 0;) {
    bytes.append(piece, got);
  }
  std::fclose(file);
  return bytes;
}

// `binary` run to its end as RunSubcommand runs the built program (TERM unset, standard input
// /dev/null, each of `settings` in its environment), but waited for in one blocking waitpid:
// RunSubcommand looks every 5 ms, which would round each time up to those steps. Its standard
// output goes to /dev/null, or with `keep_output` into the end's `out`.
SubcommandEnd RunCommand(const std::string& binary, const std::filesystem::path& directory,
                         const std::vector<std::string>& arguments,
                         const std::vector<std::string>& settings = {}, bool keep_output = false) {
  SubcommandEnd end;
  std::FILE* errors = std::tmpfile();
  if (errors == nullptr) return end;
  std::FILE* output = keep_output ? std::tmpfile() : nullptr;
  if (keep_output && output == nullptr) {
    std::fclose(errors);
    return end;
  }
  std::vector<std::string> environment;
  for (char** each = environ; *each != nullptr; ++each) {
    const std::string_view setting = *each;
    const bool replaced = std::any_of(settings.begin(), settings.end(), [&](const std::string& s) {
      return setting.starts_with(s.substr(0, s.find('=') + 1));
    });
    if (!setting.starts_with("TERM=") && !replaced) environment.emplace_back(setting);
  }
  environment.insert(environment.end(), settings.begin(), settings.end());
  std::vector<char*> argv = {const_cast<char*>(binary.c_str())};
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (std::string& each : environment) envp.push_back(each.data());
  envp.push_back(nullptr);
  const std::string where = directory.string();
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int none = ::open("/dev/null", O_RDWR);
    ::dup2(none, 0);
    ::dup2(output != nullptr ? ::fileno(output) : none, 1);
    ::dup2(::fileno(errors), 2);
    if (::chdir(where.c_str()) != 0) ::_exit(126);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  int raw = 0;
  if (pid > 0 && ::waitpid(pid, &raw, 0) == pid) {
    end.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
  }
  end.errors = TakeAll(errors);
  if (output != nullptr) end.out = TakeAll(output);
  return end;
}

SubcommandEnd RunProgram(const std::filesystem::path& directory,
                         const std::vector<std::string>& arguments,
                         const std::vector<std::string>& settings = {}) {
  return RunCommand(KESMOR_BINARY, directory, arguments, settings);
}

struct Figure {
  std::string work;
  double program = 0;
  double shell = 0;
  double goal = 0;     // the ratio the program is held to
  double written = 0;  // bytes the program wrote per byte of new bulletins (adds only)
  bool worked = true;
  std::string skipped = {};  // why the row was not timed, when it was not
};

void Print(const Figure& f) {
  if (!f.skipped.empty()) {
    std::printf("%-52s skipped: %s\n", f.work.c_str(), f.skipped.c_str());
    return;
  }
  const double ratio = f.program / f.shell;
  std::printf("%-52s %9.4f s %9.4f s %7.2fx  (goal %.2fx: %s)", f.work.c_str(), f.program, f.shell,
              ratio, f.goal, ratio <= f.goal ? "met" : "missed");
  if (f.written > 0) {
    std::printf("  written %.3fx (goal 1.05x: %s)", f.written,
                f.written <= 1.05 ? "met" : "missed");
  }
  std::printf("%s\n", f.worked ? "" : "  OPERATION FAILED");
}

bool AllDone(const ReorderBench& bench) {
  return std::all_of(bench.outcomes().begin(), bench.outcomes().end(),
                     [](WorkOutcome o) { return o == WorkOutcome::kDone; });
}

std::filesystem::path Slot(const ReorderBench& bench, int n, const char* kind) {
  return bench.board_path() / ("BULLET" + std::to_string(n) + kind);
}

// The bench's board as a subcommand reads it from the disk: KESMOR.CFG (ANSI files on) and the
// table in KESMOR.DAT.
void WriteBoardFiles(const ReorderBench& bench) {
  bench.WriteFile("KESMOR.CFG", "Yes\r\nNo\r\nFile bench\r\n0;33;44\r\n0;30;47\r\n");
  bench.WriteFile("KESMOR.DAT", DataFileBytes(bench.program().session.table));
}

// With `subcommand` the swap is the real program's `kesmor swap 1 2`, started anew for each run.
Figure Swap(const Settings& s, bool subcommand) {
  ReorderBench bench(/*ansi_files=*/true, BoardStorage::kDisk);
  for (int n = 1; n <= 2; ++n) {
    bench.program().session.table.SetSlot(n, BulletinName(n));
    WriteBig(Slot(bench, n, ".BBS"), s.mb * kMegabyte, static_cast<char>('0' + n));
    WriteBig(Slot(bench, n, ".CLR"), s.mb * kMegabyte, static_cast<char>('a' + n));
  }
  Figure f{std::string(subcommand ? "kesmor swap: " : "swap ") + "two bulletins of " +
               std::to_string(s.mb) + " MB (plain + ANSI)",
           0, 0, 2.0};
  bool ran = true;  // the subcommand did its work (the shell's side sets f.worked)
  std::vector<double> program;
  std::vector<double> shell;
  for (int run = 0; run < s.runs; ++run) {
    if (subcommand) WriteBoardFiles(bench);
    ::sync();
    bench.ClearSteps();
    if (subcommand) {
      SubcommandEnd end;
      program.push_back(Seconds([&] { end = RunProgram(bench.board_path(), {"swap", "1", "2"}); }));
      ran = ran && end.status == 0;
    } else {
      bench.keyboard().Line("1").Line("2");
      program.push_back(Seconds([&] { SwapBulletins(bench.program()); }));
      f.worked = f.worked && AllDone(bench) && bench.outcomes().size() == 6;
    }
    ::sync();
    shell.push_back(Seconds([&] {
      f.worked = Shell(bench.board_path(),
                       "mv BULLET1.BBS TEMP.BBS && mv BULLET1.CLR TEMP.CLR && "
                       "mv BULLET2.BBS BULLET1.BBS && mv BULLET2.CLR BULLET1.CLR && "
                       "mv TEMP.BBS BULLET2.BBS && mv TEMP.CLR BULLET2.CLR && sync");
    }));
  }
  f.program = Median(program);
  f.shell = Median(shell);
  f.worked = f.worked && ran;
  return f;
}

// With `subcommand` the pack is the real program's `kesmor pack`, started anew for each run.
Figure Pack(const Settings& s, bool subcommand) {
  ReorderBench bench(/*ansi_files=*/true, BoardStorage::kDisk);
  for (int n = 1; n < kSlotCount; ++n) {
    WriteBig(Slot(bench, n, ".BBS"), s.pack_mb * kMegabyte, 'p');
    WriteBig(Slot(bench, n, ".CLR"), s.pack_mb * kMegabyte, 'a');
  }
  // From slots 1 to 19 to slots 2 to 20, slot 1 free: the pack moves every bulletin down again.
  auto spread = [&] {
    for (int n = kSlotCount; n >= 2; --n) {
      for (const char* kind : {".BBS", ".CLR"}) {
        if (std::filesystem::exists(Slot(bench, n - 1, kind))) {
          std::filesystem::rename(Slot(bench, n - 1, kind), Slot(bench, n, kind));
        }
      }
      bench.program().session.table.SetSlot(n, BulletinName(n));
    }
    bench.program().session.table.SetSlot(1, kEmptySlotMarker);
  };
  std::string moves;
  for (int n = 2; n <= kSlotCount; ++n) {
    for (const char* kind : {".BBS", ".CLR"}) {
      moves += "mv BULLET" + std::to_string(n) + kind + " BULLET" + std::to_string(n - 1) + kind +
               " && ";
    }
  }
  Figure f{std::string(subcommand ? "kesmor pack: " : "pack ") + "19 bulletins of " +
               std::to_string(s.pack_mb) + " MB (plain + ANSI)",
           0, 0, 2.0};
  bool ran = true;  // the subcommand did its work (the shell's side sets f.worked)
  std::vector<double> program;
  std::vector<double> shell;
  for (int run = 0; run < s.runs; ++run) {
    spread();
    if (subcommand) WriteBoardFiles(bench);
    ::sync();
    bench.ClearSteps();
    if (subcommand) {
      SubcommandEnd end;
      program.push_back(Seconds([&] { end = RunProgram(bench.board_path(), {"pack"}); }));
      ran = ran && end.status == 0 && std::filesystem::exists(Slot(bench, 19, ".CLR"));
      if (end.status != 0) std::fputs(end.errors.c_str(), stderr);
    } else {
      program.push_back(Seconds([&] { PackBulletins(bench.program()); }));
      f.worked = f.worked && AllDone(bench) && bench.outcomes().size() == 19 * 2 &&
                 std::filesystem::exists(Slot(bench, 19, ".CLR"));
    }
    spread();
    ::sync();
    shell.push_back(Seconds([&] { f.worked = Shell(bench.board_path(), moves + "sync"); }));
  }
  f.program = Median(program);
  f.shell = Median(shell);
  f.worked = f.worked && ran;
  return f;
}

// An add to slot 5 from NEW.TXT, and NEW.ANS for the ANSI file unless `one_source`.
Figure Add(const Settings& s, bool one_source) {
  ReorderBench bench(/*ansi_files=*/true, BoardStorage::kDisk);
  const std::uint64_t size = s.mb * kMegabyte;
  WriteBig(bench.board_path() / "NEW.TXT", size, 'n');
  if (!one_source) WriteBig(bench.board_path() / "NEW.ANS", size, 'e');
  auto clear = [&] {
    std::filesystem::remove(Slot(bench, 5, ".BBS"));
    std::filesystem::remove(Slot(bench, 5, ".CLR"));
    bench.program().session.table.SetSlot(5, kEmptySlotMarker);
  };
  const std::string plain_header = "printf '\\f\\r\\n'";
  const std::string shell_work =
      one_source
          ? "(" + plain_header +
                "; cat NEW.TXT) > BULLET5.BBS && "
                "(printf '\\033[2J\\033[1;1f\\033[0;37;40m\\r\\n'; cat "
                "NEW.TXT) > BULLET5.CLR && sync"
          : "(" + plain_header + "; cat NEW.TXT) > BULLET5.BBS && cp NEW.ANS BULLET5.CLR && sync";
  Figure f{one_source ? "add, one source of " + std::to_string(s.mb) + " MB for both files"
                      : "add, two sources of " + std::to_string(s.mb) + " MB",
           0, 0, 1.3};
  std::vector<double> program;
  std::vector<double> shell;
  std::vector<double> written;
  for (int run = 0; run < s.runs; ++run) {
    clear();
    ::sync();
    bench.ClearSteps();
    bench.keyboard().Line("5").Line("New one").Line("NEW.TXT").Line(one_source ? "" : "NEW.ANS");
    const std::uint64_t before = BytesWritten();
    program.push_back(Seconds([&] { AddBulletin(bench.program()); }));
    const std::uint64_t made = std::filesystem::file_size(Slot(bench, 5, ".BBS")) +
                               std::filesystem::file_size(Slot(bench, 5, ".CLR"));
    written.push_back(static_cast<double>(BytesWritten() - before) / static_cast<double>(made));
    f.worked = f.worked && AllDone(bench) && made > 2 * size;
    clear();
    ::sync();
    shell.push_back(Seconds([&] { f.worked = Shell(bench.board_path(), shell_work); }));
  }
  f.program = Median(program);
  f.shell = Median(shell);
  f.written = Median(written);
  return f;
}

// `kesmor list` on a board among `strays` other files (every bulletin name but one missing in
// upper case, the costly case), against ls reading the same directory.
Figure List(const Settings& s) {
  TempBoard board;
  board.WriteFile("KESMOR.CFG", "Y\r\n");
  board.WriteFile("KESMOR.DAT", DataFileOf({"News"}));
  board.WriteFile("bullet1.bbs", "news\r\n");
  for (int i = 0; i < s.strays; ++i) {
    const std::string path = (board.board_path() / ("stray" + std::to_string(i))).string();
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) ::close(fd);
  }
  Figure f{"list among " + std::to_string(s.strays) + " stray files", 0, 0, 3.0};
  std::FILE* nowhere = std::fopen("/dev/null", "w");
  if (nowhere == nullptr) return Figure{f.work, 0, 1, 0, 0, false};
  std::vector<double> program;
  std::vector<double> shell;
  for (int run = 0; run < s.runs; ++run) {
    program.push_back(Seconds([&] {
      f.worked = f.worked && ListBoard(SubcommandContext{board.board_path(), nowhere, stderr},
                                       /*json=*/false) == exit_status::kOk;
    }));
    shell.push_back(
        Seconds([&] { f.worked = f.worked && Shell(board.board_path(), "ls -f > /dev/null"); }));
  }
  std::fclose(nowhere);
  f.program = Median(program);
  f.shell = Median(shell);
  return f;
}

// The shell's printf writing `bytes` to `file`: every byte but letters, digits and blanks as an
// octal escape.
std::string PrintfTo(const std::string& bytes, const std::string& file) {
  std::string format;
  for (unsigned char c : bytes) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ' ') {
      format.push_back(static_cast<char>(c));
    } else {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\%03o", c);
      format += escape;
    }
  }
  return "printf '" + format + "' > " + file;
}

// A changing subcommand on a board among `strays` other files, and the shell commands that do the
// same work to the same files; `written` names what the program writes that the shell writes
// with printf (their bytes are taken from the program's run).
struct Among {
  std::string verb;
  std::vector<std::string> arguments;
  std::string shell;
  std::vector<std::string> written = {"KESMOR.DAT"};
};

std::string Moves(const std::vector<std::pair<int, int>>& slots) {
  std::string moves;
  for (const auto& [from, to] : slots) {
    for (const char* kind : {".BBS", ".CLR"}) {
      const std::string a = from == 0 ? std::string("TEMP") : "BULLET" + std::to_string(from);
      const std::string b = to == 0 ? std::string("TEMP") : "BULLET" + std::to_string(to);
      moves += "mv " + a + kind + " " + b + kind + " && ";
    }
  }
  return moves;
}

// Slots 1, 2, 4 and 5 in use, ANSI files on, two sources; the files small, so that the directory
// is what costs.
std::vector<Among> AmongCases() {
  const std::string copies = "cp NEW.TXT BULLET3.BBS && cp NEW.ANS BULLET3.CLR && ";
  return {
      {"add", {"add", "3", "New one", "NEW.TXT", "NEW.ANS"}, copies},
      {"revise",
       {"revise", "4", "--description", "Revised", "--plain", "NEW.TXT"},
       "cp NEW.TXT BULLET4.BBS && "},
      {"delete", {"delete", "2"}, "rm BULLET2.BBS BULLET2.CLR && "},
      {"swap", {"swap", "1", "2"}, Moves({{1, 0}, {2, 1}, {0, 2}})},
      {"move", {"move", "5", "1"}, Moves({{5, 0}, {4, 5}, {2, 3}, {1, 2}, {0, 1}})},
      {"insert",
       {"insert", "2", "Inserted", "NEW.TXT", "NEW.ANS"},
       Moves({{5, 6}, {4, 5}, {2, 3}}) + "cp NEW.TXT BULLET2.BBS && cp NEW.ANS BULLET2.CLR && "},
      {"pack", {"pack"}, Moves({{4, 3}, {5, 4}})},
      {"menus", {"menus"}, "", {"BULLETIN.BBS", "BULLETIN.CLR"}},
  };
}

// Slots 1, 2, 4 and 5 in use with 1 KB files, ANSI files on, and the two 1 KB sources NEW.TXT
// and NEW.ANS; every other board name removed. The history directory is left as it is.
void ResetSmallBoard(const TempBoard& board) {
  const std::string body(1024, 'b');
  for (const char* name : {"KESMOR.DAT", "BULLETIN.BBS", "BULLETIN.CLR", "TEMP.BBS", "TEMP.CLR"}) {
    std::filesystem::remove(board.board_path() / name);
  }
  for (int n = 1; n <= kSlotCount; ++n) {
    for (const char* kind : {".BBS", ".CLR"}) {
      std::filesystem::remove(board.board_path() / ("BULLET" + std::to_string(n) + kind));
    }
  }
  board.WriteFile("KESMOR.CFG", "Yes\r\nNo\r\nFile bench\r\n0;33;44\r\n0;30;47\r\n");
  board.WriteFile("KESMOR.DAT",
                  DataFileOf({"One", std::string("Two"), std::string(30, '.'), "Four", "Five"}));
  for (int n : {1, 2, 4, 5}) {
    board.WriteFile("BULLET" + std::to_string(n) + ".BBS", body);
    board.WriteFile("BULLET" + std::to_string(n) + ".CLR", body);
  }
  board.WriteFile("NEW.TXT", body);
  board.WriteFile("NEW.ANS", body);
}

// Each changing subcommand, the whole process, on a board among `strays` other files, against its
// shell twin followed by one `ls -f` of the directory (what listing it once costs).
std::vector<Figure> ChangesAmongStrays(const Settings& s) {
  TempBoard board;
  for (int i = 0; i < s.strays; ++i) {
    const std::string path = (board.board_path() / ("stray" + std::to_string(i))).string();
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) ::close(fd);
  }
  auto reset = [&] { ResetSmallBoard(board); };
  std::vector<Figure> figures;
  for (const Among& c : AmongCases()) {
    Figure f{"kesmor " + c.verb + " among " + std::to_string(s.strays) + " files", 0, 0, 1.2};
    std::vector<double> program;
    std::vector<double> shell;
    for (int run = 0; run < s.runs; ++run) {
      reset();
      ::sync();
      SubcommandEnd end;
      program.push_back(Seconds([&] { end = RunProgram(board.board_path(), c.arguments); }));
      f.worked = f.worked && end.status == 0;
      if (end.status != 0) std::fputs(end.errors.c_str(), stderr);
      std::string work = c.shell;
      for (const std::string& name : c.written)
        work += PrintfTo(board.ReadFile(name), name) + " && ";
      reset();
      ::sync();
      shell.push_back(Seconds([&] {
        f.worked = Shell(board.board_path(), work + "sync && ls -f > /dev/null") && f.worked;
      }));
    }
    f.program = Median(program);
    f.shell = Median(shell);
    figures.push_back(f);
  }
  return figures;
}

// The entries the board's history holds (its entry-<n>-<bytes> files).
int HistoryEntries(const TempBoard& board) {
  const std::filesystem::path history = board.board_path() / ".KESMOR.kesmor-history";
  std::error_code error;
  int entries = 0;
  for (const auto& each : std::filesystem::directory_iterator(history, error)) {
    if (each.path().filename().string().starts_with("entry-")) ++entries;
  }
  return entries;
}

// The subcommands that move files, and add, on the small board with its history kept, against
// the shell commands that move or write the same files and one sync (nothing for KESMOR.DAT and
// no history: the program's record of the unit is what is measured). The history holds three
// entries before every run and is bounded to three (KESMOR_HISTORY=3), so each command also
// moves its originals into the history and drops the oldest entry.
std::vector<Figure> ChangesWithHistory(const Settings& s) {
  constexpr int kBound = 3;
  const std::vector<std::string> bounded = {"KESMOR_HISTORY=" + std::to_string(kBound)};
  const std::string header = "printf '\\f\\r\\n'";
  const std::string ansi_header = "printf '\\033[2J\\033[1;1f\\033[0;37;40m\\r\\n'";
  const std::string cats = "(" + header + "; cat NEW.TXT) > BULLET3.BBS && (" + ansi_header +
                           "; cat NEW.ANS) > BULLET3.CLR && ";
  const std::vector<Among> cases = {
      {"swap", {"swap", "1", "2"}, Moves({{1, 0}, {2, 1}, {0, 2}})},
      {"move", {"move", "5", "1"}, Moves({{5, 0}, {4, 5}, {2, 3}, {1, 2}, {0, 1}})},
      {"pack", {"pack"}, Moves({{4, 3}, {5, 4}})},
      {"insert",
       {"insert", "2", "Inserted", "NEW.TXT", "NEW.ANS"},
       Moves({{5, 6}, {4, 5}, {2, 3}}) + "cp NEW.TXT BULLET2.BBS && cp NEW.ANS BULLET2.CLR && "},
      {"add", {"add", "3", "New one", "NEW.TXT", "NEW.ANS"}, cats},
  };
  TempBoard board;
  std::vector<Figure> figures;
  for (const Among& c : cases) {
    Figure f{"kesmor " + c.verb + " with history", 0, 0, c.verb == "add" ? 1.05 : 1.0};
    // A history that is full before the first run.
    while (f.worked && HistoryEntries(board) < kBound) {
      ResetSmallBoard(board);
      f.worked = RunProgram(board.board_path(), {"swap", "1", "2"}, bounded).status == 0;
    }
    std::vector<double> program;
    std::vector<double> shell;
    for (int run = 0; run < s.runs; ++run) {
      ResetSmallBoard(board);
      ::sync();
      SubcommandEnd end;
      program.push_back(
          Seconds([&] { end = RunProgram(board.board_path(), c.arguments, bounded); }));
      f.worked = f.worked && end.status == 0 && HistoryEntries(board) == kBound;
      if (end.status != 0) std::fputs(end.errors.c_str(), stderr);
      ResetSmallBoard(board);
      ::sync();
      shell.push_back(
          Seconds([&] { f.worked = Shell(board.board_path(), c.shell + "sync") && f.worked; }));
    }
    f.program = Median(program);
    f.shell = Median(shell);
    figures.push_back(f);
  }
  return figures;
}

// The full name of a program on PATH, or nothing.
std::string OnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  for (std::string_view rest = path != nullptr ? path : ""; !rest.empty();) {
    const std::size_t colon = rest.find(':');
    const std::string_view directory = rest.substr(0, colon);
    rest = colon == std::string_view::npos ? "" : rest.substr(colon + 1);
    if (directory.empty()) continue;
    const std::string full = std::string(directory) + "/" + name;
    if (::access(full.c_str(), X_OK) == 0) return full;
  }
  return "";
}

// `kesmor show 1 --ansi` of a bulletin of --show-mb MB in a UTF-8 locale, against iconv
// converting the same file from code page 437 to UTF-8, each started in the same way and writing
// to /dev/null. The bulletin's lines hold words, box drawing, accented letters and colours, all
// of which the two show alike: one run of each into a file checks that their bytes agree.
Figure Show(const Settings& s) {
  Figure f{"kesmor show of " + std::to_string(s.show_mb) + " MB vs iconv CP437 to UTF-8", 0, 0,
           1.5};
  const std::string iconv = OnPath("iconv");
  if (iconv.empty()) {
    f.skipped = "iconv is not installed";
    return f;
  }
  const std::vector<std::string> convert = {"-f", "CP437", "-t", "UTF-8", "BULLET1.CLR"};
  const std::vector<std::string> show = {"show", "1", "--ansi"};
  const std::vector<std::string> utf8 = {"LC_ALL=C.UTF-8"};
  TempBoard board;
  board.WriteFile("KESMOR.CFG", "Yes\r\nNo\r\nFile bench\r\n0;33;44\r\n0;30;47\r\n");
  board.WriteFile("KESMOR.DAT", DataFileOf({"Big one"}));
  const std::string lines =
      "\xC9\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBB\r\n"
      "\xBA \x1b[1;33mTonight\x1b[0m at the caf\x82 \xBA  doors open at nine, a \x9C"
      "5 ticket buys a drink\r\n"
      "\xBA \xB0\xB1\xB2\xDB\xDB\xB2\xB1\xB0 na\x8Bve \xBA  and the se\xA4or\xA1ta's "
      "band plays until the lights go out.\r\n"
      "\xC8\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBC\r\n"
      "Plain words of an ordinary line follow the frame, as most of a bulletin is.\r\n";
  std::string bulletin;
  const std::uint64_t size = s.show_mb * kMegabyte;
  bulletin.reserve(size + lines.size());
  while (bulletin.size() < size) bulletin += lines;
  bulletin.resize(size);
  board.WriteFile("BULLET1.CLR", bulletin);
  const SubcommandEnd shown = RunCommand(KESMOR_BINARY, board.board_path(), show, utf8, true);
  const SubcommandEnd converted = RunCommand(iconv, board.board_path(), convert, {}, true);
  if (converted.status != 0) {
    f.skipped = "iconv cannot convert CP437 here";
    return f;
  }
  f.worked = shown.status == 0 && shown.out == converted.out;
  if (shown.status != 0) std::fputs(shown.errors.c_str(), stderr);
  std::vector<double> program;
  std::vector<double> shell;
  for (int run = 0; run < s.runs; ++run) {
    SubcommandEnd end;
    program.push_back(
        Seconds([&] { end = RunCommand(KESMOR_BINARY, board.board_path(), show, utf8); }));
    f.worked = f.worked && end.status == 0;
    shell.push_back(Seconds([&] { end = RunCommand(iconv, board.board_path(), convert); }));
    f.worked = f.worked && end.status == 0;
  }
  f.program = Median(program);
  f.shell = Median(shell);
  return f;
}

}  // namespace
}  // namespace kesmor::testing

int main(int argc, char** argv) {
  using namespace kesmor::testing;
  Settings settings;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string_view option = argv[i];
    const long value = std::strtol(argv[i + 1], nullptr, 10);
    if (value <= 0) return 2;
    if (option == "--mb") {
      settings.mb = static_cast<std::uint64_t>(value);
    } else if (option == "--pack-mb") {
      settings.pack_mb = static_cast<std::uint64_t>(value);
    } else if (option == "--runs") {
      settings.runs = static_cast<int>(value);
    } else if (option == "--strays") {
      settings.strays = static_cast<int>(value);
    } else if (option == "--show-mb") {
      settings.show_mb = static_cast<std::uint64_t>(value);
    } else {
      std::fprintf(stderr,
                   "usage: %s [--mb N] [--pack-mb N] [--runs N] [--strays N] [--show-mb N]\n",
                   argv[0]);
      return 2;
    }
  }
  std::printf("%-52s %11s %11s %8s\n", "work (median of runs)", "program", "shell", "ratio");
  bool worked = true;
  std::vector<Figure> figures = {Swap(settings, false), Swap(settings, true), Pack(settings, false),
                                 Pack(settings, true),  Add(settings, false), Add(settings, true),
                                 List(settings)};
  for (Figure& figure : ChangesAmongStrays(settings)) figures.push_back(std::move(figure));
  for (Figure& figure : ChangesWithHistory(settings)) figures.push_back(std::move(figure));
  figures.push_back(Show(settings));
  for (const Figure& figure : figures) {
    Print(figure);
    worked = worked && figure.worked;
  }
  return worked ? 0 : 1;
}
