// What the terminal layer costs: bytes sent for each kind of screen change on each terminal type
// beside the least bytes those changes need there (and, on tmux, beside what the curses library
// sends for the same cells), the renderer's time, and the processor time the real program uses
// while it waits at the main screen.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "base/cp437.h"
#include "platform/renderer.h"
#include "platform/terminal_codes.h"
#include "platform/terminal_session.h"
#include "support/headless.h"
#include "support/pty_child.h"
#include "support/tmux_board.h"
#include "support/tmux_session.h"

// After the program's headers: the curses header defines macros.
#define NCURSES_WIDECHAR 1
#include <curses.h>

namespace kesmor {
namespace {

ScreenMemory BlankScreen() {
  ScreenMemory screen;
  screen.Fill(' ', 0x07);
  screen.set_cursor_shape(kHiddenCursorShape);
  screen.SetCursor(25, 1);
  return screen;
}

PlatformFacts FactsFor(const TerminalCodes& codes) {
  PlatformFacts facts;
  if (codes.colours < 8) {
    facts.video_mode = 7;
    facts.display_combination = 7;
    facts.monochrome_adapter = true;
  }
  return facts;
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

// The screens the program shows on the demo board: the main screen, and the main screen while
// the Swap command asks for its first number on the status line.
struct DemoScreens {
  ScreenMemory main;
  ScreenMemory prompt;
};

DemoScreens DemoScreensFor(const PlatformFacts& facts) {
  DemoScreens screens;
  testing::HeadlessMachine machine(facts);
  for (const auto& entry : std::filesystem::directory_iterator(KESMOR_DEMO_DIR))
    std::filesystem::copy(entry.path(), machine.board_path() / entry.path().filename(),
                          std::filesystem::copy_options::overwrite_existing);
  machine.keyboard()
      .Inspect([&] { screens.main = machine.screen(); })
      .Type("S")
      .Inspect([&] { screens.prompt = machine.screen(); })
      .Break();
  machine.Run();
  return screens;
}

// The least bytes a writer with `codes` needs to bring the terminal from `from` (from a terminal
// of unknown contents when null) to `to`: every changed cell's glyph that no erase makes exactly,
// one erase where an erase is exact and cheaper, the shortest move the terminal has for every
// jump (1 byte for its row's start, 2 for the next row's, at most 3 otherwise, or the unchanged
// cells between when fewer), and one short colour code per colour that changes.
std::size_t MinimumBytes(const TerminalCodes& codes, const ScreenMemory* from,
                         const ScreenMemory& to) {
  const bool colour = codes.colours >= 8 && to.video_mode() != 7;
  // What a cell shows: its glyph and colours; a blank shows only its background.
  auto look = [&](uint8_t character, uint8_t attribute) {
    const bool blank = character == ' ' || character == 0 || character == 255;
    const int background = (attribute >> 4) & 0x07;
    if (!colour) {
      // Normal or reverse, and bright.
      const int mono = (background != 0 ? 1 : 0) | ((attribute & 0x08) != 0 && !blank ? 2 : 0);
      return (blank ? ' ' : character) | (mono << 8);
    }
    return blank ? ' ' | (background << 12) : character | (attribute << 8);
  };
  auto erases = [&](int cell_look) {
    const bool blank = (cell_look & 0xff) == ' ';
    return blank && (codes.back_colour_erase || (!colour && cell_look == ' '));
  };
  std::vector<int> shown(2000, -1);
  std::size_t bytes = 0;
  int row_at = 0;
  int column_at = 0;
  int style = -1;
  if (from) {
    // The cursor is where the last frame showed it; the colours are taken as they come.
    if (from->cursor_visible()) {
      row_at = from->cursor_row();
      column_at = from->cursor_column();
    }
    style = -2;
    for (int r = 1; r <= 25; ++r) {
      for (int c = 1; c <= 80; ++c)
        shown[static_cast<std::size_t>((r - 1) * 80 + c - 1)] =
            look(from->character(r, c), from->attribute(r, c));
    }
  } else {
    // One clear, to the blank most cells have where the clear paints it.
    std::vector<std::pair<int, int>> counts;
    for (int r = 1; r <= 25; ++r) {
      for (int c = 1; c <= 80; ++c) {
        const int l = look(to.character(r, c), to.attribute(r, c));
        if (!erases(l)) continue;
        auto it = std::find_if(counts.begin(), counts.end(),
                               [l](const auto& count) { return count.first == l; });
        if (it == counts.end()) {
          counts.emplace_back(l, 1);
        } else {
          ++it->second;
        }
      }
    }
    auto most = std::max_element(counts.begin(), counts.end(),
                                 [](const auto& a, const auto& b) { return a.second < b.second; });
    const int blank = most == counts.end() ? -2 : most->first;
    std::fill(shown.begin(), shown.end(), blank);
    bytes += codes.clear.size() + (colour && blank > 0 ? 5 : 0);
    row_at = column_at = 1;
    style = blank;
  }
  auto move = [&](int row, int column) {
    if (row == row_at && column == column_at) return;
    std::size_t cost = codes.MoveTo(row, column).size();
    if (row_at > 0 && row == row_at && column > column_at)
      cost = std::min<std::size_t>(cost, std::min(column - column_at, 3));
    else if (row_at > 0 && row == row_at && column == 1)
      cost = 1;
    else if (row_at > 0 && row == row_at + 1 && column == 1)
      cost = 2;
    else if (row_at > 0)
      cost = std::min<std::size_t>(cost, 3);
    bytes += cost;
    row_at = row;
    column_at = column;
  };
  // A look is its glyph in the low byte and its colours above; a blank keeps only its background.
  auto set_style = [&](int cell_look) {
    const bool blank = (cell_look & 0xff) == ' ' && cell_look >= 0;
    if (style == -2) {
      // The first colours of a change cost nothing: the terminal may show them already.
    } else if (style >= 0) {
      const int background = colour ? (cell_look >> 12) & 0x0f : (cell_look >> 8) & 1;
      const int current_background = colour ? (style >> 12) & 0x0f : (style >> 8) & 1;
      const bool same_background = background == current_background;
      const bool same_foreground = ((cell_look >> 8) & 0x0f) == ((style >> 8) & 0x0f);
      if (!colour) {
        if (blank ? !same_background : cell_look >> 8 != style >> 8) bytes += 3;
      } else {
        bytes += (same_background ? 0 : 5) + (blank || same_foreground ? 0 : 5);
      }
      if (blank) {
        style = colour ? (style & ~0xf000) | (cell_look & 0xf000)
                       : (style & ~0x100) | (cell_look & 0x100);
        return;
      }
    } else {
      bytes += colour ? 10 : 3;
    }
    style = cell_look;
  };
  for (int r = 1; r <= 25; ++r) {
    auto at = [&](int c) { return look(to.character(r, c), to.attribute(r, c)); };
    auto was = [&](int c) { return shown[static_cast<std::size_t>((r - 1) * 80 + c - 1)]; };
    int erase_from = 81;
    if (!codes.el.empty() && erases(at(80))) {
      int tail = 80;
      while (tail > 1 && at(tail - 1) == at(80)) --tail;
      std::size_t changed = 0;
      int first = 0;
      for (int c = tail; c <= 80; ++c) {
        if (was(c) == at(c)) continue;
        ++changed;
        if (first == 0) first = c;
      }
      if (changed > codes.el.size()) erase_from = first;
    }
    for (int c = 1; c < erase_from; ++c) {
      if (was(c) == at(c)) continue;
      move(r, c);
      set_style(at(c));
      std::string glyph;
      AppendUtf8((at(c) & 0xff) == ' ' ? U' ' : Cp437ToUnicode(to.character(r, c)), &glyph);
      int run = 1;
      while (c + run < erase_from && at(c + run) == at(c)) ++run;
      const std::string repeated = glyph.size() == 1 ? codes.Repeat(glyph[0], run) : "";
      if (!repeated.empty() && repeated.size() < static_cast<std::size_t>(run)) {
        bytes += repeated.size();
        c += run - 1;
      } else {
        bytes += glyph.size();
      }
      column_at = c + 1;
    }
    if (erase_from <= 80) {
      move(r, erase_from);
      set_style(at(erase_from));
      bytes += codes.el.size();
    }
  }
  if (to.cursor_visible()) {
    move(to.cursor_row(), to.cursor_column());
    if (!from || !from->cursor_visible()) bytes += codes.cnorm.size();
  } else if (!from || from->cursor_visible()) {
    bytes += codes.civis.size();
  }
  return bytes;
}

// The bytes the real terminal session sends from the main screen on: the program's blank screen at
// its end, then the terminal given back.
std::size_t ExitBytes(const char* term, const ScreenMemory& main_screen) {
  constexpr std::string_view kMark = "\x1b[0;0;0;0;0;0m";
  testing::PtyChildEnd end = testing::RunOnPty(
      [&](TerminalSession& terminal) {
        terminal.display().Present(main_screen);
        (void)!::write(STDOUT_FILENO, kMark.data(), kMark.size());
        ScreenMemory blank = main_screen;
        blank.Fill(' ', 0x07);
        blank.set_cursor_shape(0x0607);
        blank.SetCursor(1, 1);
        terminal.display().Present(blank);
        return true;
      },
      {}, 0, term);
  const std::size_t at = end.output.rfind(kMark);
  return at == std::string::npos ? 0 : end.output.size() - at - kMark.size();
}

// The curses library's own bytes for `screen` on `term`: its first frame (clear included), and a
// redraw of every cell as it answers a screen repaint. Bright colours are 8 to 15, as ours.
std::pair<std::size_t, std::size_t> CursesBytes(const char* term, const ScreenMemory& screen) {
  std::setlocale(LC_ALL, "C.UTF-8");
  ::setenv("LINES", std::to_string(screen.rows()).c_str(), 1);
  ::setenv("COLUMNS", std::to_string(screen.columns()).c_str(), 1);
  std::FILE* out = std::tmpfile();
  std::FILE* in = std::fopen("/dev/null", "r");
  SCREEN* curses = newterm(term, out, in);
  if (curses == nullptr) return {0, 0};
  start_color();
  curs_set(0);
  constexpr int kColour[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                              COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};
  for (int attribute = 0; attribute < 128; ++attribute) {
    const int foreground = kColour[attribute & 0x07] + ((attribute & 0x08) != 0 ? 8 : 0);
    init_pair(static_cast<short>(attribute + 1), static_cast<short>(foreground),
              static_cast<short>(kColour[(attribute >> 4) & 0x07]));
  }
  auto written = [out] {
    std::fflush(out);
    return static_cast<std::size_t>(std::ftell(out));
  };
  const std::size_t start = written();
  for (int r = 1; r <= screen.rows(); ++r) {
    for (int c = 1; c <= screen.columns(); ++c) {
      const uint8_t attribute = screen.attribute(r, c);
      wchar_t glyph[2] = {static_cast<wchar_t>(Cp437ToUnicode(screen.character(r, c))), 0};
      if (screen.character(r, c) == 0 || screen.character(r, c) == 255) glyph[0] = L' ';
      cchar_t cell;
      setcchar(&cell, glyph, (attribute & 0x80) != 0 ? A_BLINK : A_NORMAL,
               static_cast<short>((attribute & 0x7f) + 1), nullptr);
      mvadd_wch(r - 1, c - 1, &cell);
    }
  }
  refresh();
  const std::size_t first = written() - start;
  clearok(curscr, TRUE);
  refresh();
  const std::size_t redraw = written() - start - first;
  endwin();
  delscreen(curses);
  std::fclose(out);
  std::fclose(in);
  return {first, redraw};
}

// For each terminal type, the bytes of each screen change beside its minimum (the _min counters):
// the first frame of all, the main screen drawn over the blank one, one slot line redrawn, the
// status line blanked after a prompt, and the exit from the main screen. On tmux also the curses
// library's bytes for the same cells: its first frame and its full redraw beside ours.
void BM_TerminalBytes(benchmark::State& state, const char* term) {
  TerminalCodes codes = CodesFor(term);
  const DemoScreens screens = DemoScreensFor(FactsFor(codes));
  ScreenMemory blank = screens.main;
  blank.Fill(' ', 0x07);
  ScreenMemory slot = screens.main;
  const std::string description = "Board news for this quarter   ";
  for (int i = 0; i < 30; ++i) slot.SetCell(8, 8 + i, static_cast<uint8_t>(description[i]), 0x07);
  auto change = [&](const ScreenMemory* from, const ScreenMemory& to) {
    Renderer renderer(codes);
    if (from) renderer.Render(*from, TerminalSize{});
    return renderer.Render(to, TerminalSize{}).size();
  };
  std::size_t first = 0;
  for (auto _ : state) first = change(nullptr, screens.main);
  auto report = [&](const char* name, std::size_t bytes, std::size_t minimum) {
    state.counters[name] = static_cast<double>(bytes);
    state.counters[std::string(name) + "_min"] = static_cast<double>(minimum);
  };
  report("first", first, MinimumBytes(codes, nullptr, screens.main));
  report("main", change(&blank, screens.main), MinimumBytes(codes, &blank, screens.main));
  report("slot", change(&screens.main, slot), MinimumBytes(codes, &screens.main, slot));
  report("status", change(&screens.prompt, screens.main),
         MinimumBytes(codes, &screens.prompt, screens.main));
  report("exit", ExitBytes(term, screens.main),
         codes.sgr0.size() + codes.cnorm.size() + codes.smam.size() + codes.rmcup.size() +
             (codes.rmcup.empty()
                  ? codes.clear.size() + (codes.back_colour_erase && codes.colours >= 8 ? 5 : 0)
                  : 0));
  if (std::string_view(term) == "tmux-256color") {
    const auto [curses_first, curses_redraw] = CursesBytes(term, screens.main);
    Renderer renderer(codes);
    renderer.Render(screens.main, TerminalSize{});
    renderer.Invalidate();
    state.counters["redraw"] = static_cast<double>(renderer.Render(screens.main, {}).size());
    state.counters["curses_first"] = static_cast<double>(curses_first);
    state.counters["curses_redraw"] = static_cast<double>(curses_redraw);
  }
}
BENCHMARK_CAPTURE(BM_TerminalBytes, xterm_256color, "xterm-256color")->Iterations(1);
BENCHMARK_CAPTURE(BM_TerminalBytes, tmux_256color, "tmux-256color")->Iterations(1);
BENCHMARK_CAPTURE(BM_TerminalBytes, screen_256color, "screen-256color")->Iterations(1);
BENCHMARK_CAPTURE(BM_TerminalBytes, linux, "linux")->Iterations(1);
BENCHMARK_CAPTURE(BM_TerminalBytes, vt100, "vt100")->Iterations(1);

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
