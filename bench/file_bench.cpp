// What the program's file work costs next to the same work done in the shell, in one run: a swap
// and a pack against the mv commands that move the same files, and an add against cat and cp, each
// followed by a sync. Prints the median times, their ratio and the goal it is held to; for the adds
// also the bytes the program wrote (its own write_bytes in /proc/self/io) against the size of the
// bulletins it made. Ends with status 1 when an operation did not do its work.
//
//   kesmor_file_bench [--mb N] [--pack-mb N] [--runs N] [--strays N]
//
// --mb: the size of each file swapped and of each add's source (50 MB); --pack-mb: the size of
// each of the 38 files a pack moves (20 MB); --runs: runs of each side, the median taken (3);
// --strays: the files beside the board that `kesmor list` is timed among, against ls (100,000).
// The board lies in the temporary directory (TMPDIR), with its files in the page cache.
#include <fcntl.h>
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
#include <vector>

#include "cli/board_listing.h"
#include "operations/operations.h"
#include "operations/program.h"
#include "support/headless.h"
#include "support/reorder_bench.h"

namespace kesmor::testing {
namespace {

constexpr std::uint64_t kMegabyte = 1 << 20;

struct Settings {
  std::uint64_t mb = 50;
  std::uint64_t pack_mb = 20;
  int runs = 3;
  int strays = 100000;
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

struct Figure {
  std::string work;
  double program = 0;
  double shell = 0;
  double goal = 0;     // the ratio the program is held to
  double written = 0;  // bytes the program wrote per byte of new bulletins (adds only)
  bool worked = true;
};

void Print(const Figure& f) {
  const double ratio = f.program / f.shell;
  std::printf("%-44s %9.4f s %9.4f s %7.2fx  (goal %.2fx: %s)", f.work.c_str(), f.program, f.shell,
              ratio, f.goal, ratio <= f.goal ? "met" : "missed");
  if (f.written > 0) {
    std::printf("  written %.3fx (goal 1.05x: %s)", f.written,
                f.written <= 1.05 ? "met" : "missed");
  }
  std::printf("%s\n", f.worked ? "" : "  OPERATION FAILED");
}

bool AllDone(const ReorderBench& bench) {
  return std::all_of(bench.outcomes().begin(), bench.outcomes().end(),
                     [](CommandOutcome o) { return o == CommandOutcome::kDone; });
}

std::filesystem::path Slot(const ReorderBench& bench, int n, const char* kind) {
  return bench.board_path() / ("BULLET" + std::to_string(n) + kind);
}

Figure Swap(const Settings& s) {
  ReorderBench bench(/*ansi_files=*/true, BoardStorage::kDisk);
  for (int n = 1; n <= 2; ++n) {
    bench.program().table.SetSlot(n, BulletinName(n));
    WriteBig(Slot(bench, n, ".BBS"), s.mb * kMegabyte, static_cast<char>('0' + n));
    WriteBig(Slot(bench, n, ".CLR"), s.mb * kMegabyte, static_cast<char>('a' + n));
  }
  Figure f{"swap two bulletins of " + std::to_string(s.mb) + " MB (plain + ANSI)", 0, 0, 2.0};
  std::vector<double> program;
  std::vector<double> shell;
  for (int run = 0; run < s.runs; ++run) {
    ::sync();
    bench.ClearCommands();
    bench.keyboard().Line("1").Line("2");
    program.push_back(Seconds([&] { SwapBulletins(bench.program()); }));
    f.worked = f.worked && AllDone(bench) && bench.commands().size() == 12;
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
  return f;
}

Figure Pack(const Settings& s) {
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
      bench.program().table.SetSlot(n, BulletinName(n));
    }
    bench.program().table.SetSlot(1, kEmptySlotMarker);
  };
  std::string moves;
  for (int n = 2; n <= kSlotCount; ++n) {
    for (const char* kind : {".BBS", ".CLR"}) {
      moves += "mv BULLET" + std::to_string(n) + kind + " BULLET" + std::to_string(n - 1) + kind +
               " && ";
    }
  }
  Figure f{"pack 19 bulletins of " + std::to_string(s.pack_mb) + " MB (plain + ANSI)", 0, 0, 2.0};
  std::vector<double> program;
  std::vector<double> shell;
  for (int run = 0; run < s.runs; ++run) {
    spread();
    ::sync();
    bench.ClearCommands();
    program.push_back(Seconds([&] { PackBulletins(bench.program()); }));
    f.worked = f.worked && AllDone(bench) && bench.commands().size() == 19 * 4 &&
               std::filesystem::exists(Slot(bench, 19, ".CLR"));
    spread();
    ::sync();
    shell.push_back(Seconds([&] { f.worked = Shell(bench.board_path(), moves + "sync"); }));
  }
  f.program = Median(program);
  f.shell = Median(shell);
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
    bench.program().table.SetSlot(5, kEmptySlotMarker);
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
    bench.ClearCommands();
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
    } else {
      std::fprintf(stderr, "usage: %s [--mb N] [--pack-mb N] [--runs N] [--strays N]\n", argv[0]);
      return 2;
    }
  }
  std::printf("%-44s %11s %11s %8s\n", "work (median of runs)", "program", "shell", "ratio");
  bool worked = true;
  for (const Figure& figure : {Swap(settings), Pack(settings), Add(settings, false),
                               Add(settings, true), List(settings)}) {
    Print(figure);
    worked = worked && figure.worked;
  }
  return worked ? 0 : 1;
}
