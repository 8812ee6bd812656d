// What the terminal layer costs: bytes sent for the main screen and for one slot line (next to
// the cells that changed), the renderer's time, and the processor time the real program uses
// while it waits at the main screen.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "platform/renderer.h"
#include "platform/terminal_codes.h"
#include "support/headless.h"
#include "support/tmux_board.h"
#include "support/tmux_session.h"

namespace kesmor {
namespace {

ScreenMemory BlankScreen() {
  ScreenMemory screen;
  screen.Fill(' ', 0x07);
  screen.set_cursor_shape(kHiddenCursorShape);
  screen.SetCursor(25, 1);
  return screen;
}

// The demo board's main screen, as the program leaves it in the screen memory.
ScreenMemory MainScreen() {
  testing::HeadlessMachine machine;
  for (const auto& entry : std::filesystem::directory_iterator(KESMOR_DEMO_DIR))
    std::filesystem::copy(entry.path(), machine.board_path() / entry.path().filename(),
                          std::filesystem::copy_options::overwrite_existing);
  machine.keyboard().Break();
  machine.Run();
  return machine.screen();
}

int ChangedCells(const ScreenMemory& from, const ScreenMemory& to) {
  int changed = 0;
  for (int row = 1; row <= to.rows(); ++row) {
    for (int column = 1; column <= to.columns(); ++column) {
      changed += from.character(row, column) != to.character(row, column) ||
                 from.attribute(row, column) != to.attribute(row, column);
    }
  }
  return changed;
}

TerminalCodes CodesFor(const char* term) {
  int null_fd = ::open("/dev/null", O_WRONLY);
  TerminalCodes codes = TerminalCodes::FromTerminfo(null_fd, term);
  ::close(null_fd);
  codes.charset = Charset::kUtf8;
  return codes;
}

// The main screen drawn on a terminal that already shows the blank screen.
void BM_MainScreenFromBlank(benchmark::State& state, const char* term) {
  TerminalCodes codes = CodesFor(term);
  ScreenMemory blank = BlankScreen();
  ScreenMemory main_screen = MainScreen();
  std::size_t bytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Renderer renderer(codes);
    renderer.Render(blank, TerminalSize{});
    state.ResumeTiming();
    std::string out = renderer.Render(main_screen, TerminalSize{});
    bytes = out.size();
    benchmark::DoNotOptimize(out);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
  state.counters["cells_changed"] = ChangedCells(blank, main_screen);
}
BENCHMARK_CAPTURE(BM_MainScreenFromBlank, tmux, "tmux-256color");
BENCHMARK_CAPTURE(BM_MainScreenFromBlank, xterm, "xterm-256color");

// The first frame of all, clear included, straight to the main screen.
void BM_MainScreenFirstFrame(benchmark::State& state, const char* term) {
  TerminalCodes codes = CodesFor(term);
  ScreenMemory main_screen = MainScreen();
  std::size_t bytes = 0;
  for (auto _ : state) {
    Renderer renderer(codes);
    std::string out = renderer.Render(main_screen, TerminalSize{});
    bytes = out.size();
    benchmark::DoNotOptimize(out);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
  state.counters["cells_changed"] = 2000;
}
BENCHMARK_CAPTURE(BM_MainScreenFirstFrame, tmux, "tmux-256color");
BENCHMARK_CAPTURE(BM_MainScreenFirstFrame, xterm, "xterm-256color");

// One slot's description rewritten with a new text, as Revise leaves it.
void BM_OneSlotLine(benchmark::State& state) {
  TerminalCodes codes = CodesFor("tmux-256color");
  ScreenMemory before = MainScreen();
  ScreenMemory after = before;
  const std::string description = "Board news for this quarter   ";
  for (int i = 0; i < 30; ++i) after.SetCell(8, 8 + i, static_cast<uint8_t>(description[i]), 0x07);
  std::size_t bytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Renderer renderer(codes);
    renderer.Render(before, TerminalSize{});
    state.ResumeTiming();
    std::string out = renderer.Render(after, TerminalSize{});
    bytes = out.size();
    benchmark::DoNotOptimize(out);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
  state.counters["cells_changed"] = ChangedCells(before, after);
}
BENCHMARK(BM_OneSlotLine);

// user + system clock ticks of a process (fields 14 and 15 of /proc/<pid>/stat).
long ProcessorTicks(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::istringstream fields(stat.substr(stat.rfind(')') + 2));
  std::string field;
  long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14) utime = std::stol(field);
    if (i == 15) stime = std::stol(field);
  }
  return utime + stime;
}

// The real program waiting 5 s at the main screen in tmux.
void BM_IdleAtMainScreen(benchmark::State& state) {
  if (!testing::TmuxSession::Available()) {
    state.SkipWithError("tmux is not installed");
    return;
  }
  double milliseconds = 0;
  for (auto _ : state) {
    testing::TempDirectory board;
    std::filesystem::remove(board.path());
    testing::CopyBoard(KESMOR_DEMO_DIR, board.path().string());
    testing::TmuxOptions options;
    options.directory = board.path();
    testing::TmuxSession session(KESMOR_BINARY, options);
    if (!session.WaitForText("OPTIONS:", std::chrono::seconds(20))) {
      state.SkipWithError("the main screen did not appear");
      return;
    }
    std::vector<int> pids = session.CommandPids();
    int pid = pids.back();
    long before = ProcessorTicks(pid);
    std::this_thread::sleep_for(std::chrono::seconds(5));
    long after = ProcessorTicks(pid);
    milliseconds = 1000.0 * static_cast<double>(after - before) / ::sysconf(_SC_CLK_TCK);
    session.SendKey("x");
    session.WaitForExit();
  }
  state.counters["cpu_ms_in_5s"] = milliseconds;
}
BENCHMARK(BM_IdleAtMainScreen)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
}  // namespace kesmor

BENCHMARK_MAIN();
