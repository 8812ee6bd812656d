// The terminal session: modes entered and undone, keys read in poll(), the screen presented.
#include "platform/terminal_session.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <clocale>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/key_decoder.h"
#include "platform/renderer.h"
#include "platform/terminal_codes.h"
#include "platform/terminal_signals.h"

namespace kesmor {
namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr int kInput = STDIN_FILENO;
constexpr int kOutput = STDOUT_FILENO;

// Writes all of `bytes`; false when the terminal is gone (EIO, EPIPE) or stays blocked.
bool WriteAll(int fd, std::string_view bytes) {
  int stalls = 0;
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
      stalls = 0;
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && ++stalls <= 10) {
      pollfd out{fd, POLLOUT, 0};
      ::poll(&out, 1, 1000);
    } else {
      return false;
    }
  }
  return true;
}

TerminalSize QuerySize() {
  winsize size{};
  if (::ioctl(kOutput, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0)
    return TerminalSize{};
  return TerminalSize{size.ws_row, size.ws_col};
}

// True when every cell of the visible page is a blank of one attribute.
bool IsOneBlank(const ScreenMemory& screen) {
  const int page = screen.visible_page();
  const uint8_t attribute = screen.attribute(1, 1, page);
  for (int row = 1; row <= screen.rows(); ++row) {
    for (int column = 1; column <= screen.columns(); ++column) {
      if (screen.character(row, column, page) != ' ' ||
          screen.attribute(row, column, page) != attribute)
        return false;
    }
  }
  return true;
}

class TerminalDisplay;
class TerminalKeyboard;

}  // namespace

struct TerminalSession::State {
  explicit State(TerminalCodes terminal_codes)
      : codes(terminal_codes), renderer(std::move(terminal_codes)) {}

  // Looks at what the signal handlers recorded: a stop and resume puts the modes back, both that
  // and a resize draw the whole screen again.
  void Service();
  // Reads and decodes keys until one is there, a break is pending, or the deadline passes.
  void Pump(std::optional<SteadyClock::time_point> deadline, bool until_key);
  // Keeps the decoded keys for ReadKey, or drops them when `hidden` (a break always counts).
  void TakeCodes(const std::vector<int>& decoded, bool hidden);
  // Reads and takes what the terminal has sent, without waiting; `hidden` drops every key.
  void ReadWaiting(bool hidden);
  void Write(std::string_view bytes);
  void Present(const ScreenMemory& screen);
  // Sends a screen that Present held back.
  void Flush();
  void EnterModes();
  bool break_pending() const { return keyboard_break || signal_break != 0 || hung_up; }

  TerminalCodes codes;
  Renderer renderer;
  KeyDecoder decoder;
  TerminalSize size = QuerySize();
  EmergencyRestore emergency;
  std::optional<SignalHandlers> handlers;
  std::vector<std::function<void()>> undo;
  std::optional<termios> program_modes;
  int wake[2] = {-1, -1};
  std::deque<int> keys;
  bool keyboard_break = false;
  int signal_break = 0;
  bool hung_up = false;
  std::optional<SteadyClock::time_point> escape_deadline;
  const ScreenMemory* last_screen = nullptr;
  bool held = false;  // last_screen is not sent yet
  bool active = false;

  std::unique_ptr<Display> display;
  std::unique_ptr<Keyboard> keyboard;
  std::unique_ptr<Speaker> speaker;
  std::unique_ptr<Clock> clock;
};

namespace {

class TerminalDisplay : public Display {
 public:
  explicit TerminalDisplay(TerminalSession::State& state) : state_(state) {}
  void Present(const ScreenMemory& screen) override { state_.Present(screen); }

 private:
  TerminalSession::State& state_;
};

class TerminalKeyboard : public Keyboard {
 public:
  explicit TerminalKeyboard(TerminalSession::State& state) : state_(state) {}
  int ReadKey() override {
    for (;;) {
      if (state_.break_pending()) return kKeyBreak;
      if (!state_.keys.empty()) {
        int key = state_.keys.front();
        state_.keys.pop_front();
        return key;
      }
      state_.Pump(std::nullopt, true);
    }
  }
  bool KeyAvailable() override {
    state_.Pump(SteadyClock::now(), true);
    return state_.break_pending() || !state_.keys.empty();
  }
  bool BreakPending() override {
    state_.Service();
    return state_.break_pending();
  }
  void TakeTypedKeys() override {
    state_.Service();
    state_.ReadWaiting(false);
  }
  void DiscardTypeahead() override {
    state_.keys.clear();
    state_.decoder.Reset();
    state_.escape_deadline.reset();
    ::tcflush(kInput, TCIFLUSH);
  }

 private:
  TerminalSession::State& state_;
};

class BellSpeaker : public Speaker {
 public:
  explicit BellSpeaker(TerminalSession::State& state) : state_(state) {}
  void Sound(int) override { state_.Write(state_.codes.bel.empty() ? "\a" : state_.codes.bel); }
  void NoSound() override {}

 private:
  TerminalSession::State& state_;
};

class ServingClock : public Clock {
 public:
  explicit ServingClock(TerminalSession::State& state) : state_(state) {}
  void Delay(int milliseconds) override {
    auto deadline = SteadyClock::now() + std::chrono::milliseconds(milliseconds);
    state_.Flush();
    while (SteadyClock::now() < deadline && !state_.break_pending()) state_.Pump(deadline, false);
  }

 private:
  TerminalSession::State& state_;
};

}  // namespace

void TerminalSession::State::Write(std::string_view bytes) {
  if (hung_up || bytes.empty()) return;
  if (!WriteAll(kOutput, bytes)) hung_up = true;
}

void TerminalSession::State::EnterModes() {
  if (program_modes) SetModesRetrying(kInput, *program_modes);
  Write(codes.smcup + codes.rmam);
}

void TerminalSession::State::Service() {
  if (!handlers || !active) return;
  SignalEvents events = handlers->TakeEvents();
  signal_break = events.break_signal;
  if (events.resumed) EnterModes();
  if (events.resized || events.resumed) {
    size = QuerySize();
    // Whatever was typed before the screen comes back was typed at the notice, unseen, however
    // late it is read (the program may have been busy with file work).
    if (renderer.notice_shown()) ReadWaiting(true);
    renderer.Invalidate();
    held = false;
    if (last_screen) Write(renderer.Render(*last_screen, size));
  }
}

void TerminalSession::State::Present(const ScreenMemory& screen) {
  Service();
  last_screen = &screen;
  // A screen of nothing but blanks waits until the program next waits or draws: the one it
  // leaves at its end would be hidden at once by the leave of the alternate screen.
  held = !codes.smcup.empty() && IsOneBlank(screen);
  if (!held) Write(renderer.Render(screen, size));
}

void TerminalSession::State::Flush() {
  if (!held || !last_screen) return;
  held = false;
  Write(renderer.Render(*last_screen, size));
}

void TerminalSession::State::TakeCodes(const std::vector<int>& decoded, bool hidden) {
  for (int code : decoded) {
    if (code == kKeyBreak) {
      keyboard_break = true;
    } else if (hidden || renderer.notice_shown()) {
      // The operator cannot see what a key would do behind the notice.
    } else if (code == kKeyRefused) {
      Write(codes.bel.empty() ? "\a" : codes.bel);
    } else {
      keys.push_back(code);
    }
  }
}

void TerminalSession::State::Pump(std::optional<SteadyClock::time_point> deadline, bool until_key) {
  Flush();
  for (;;) {
    Service();
    if (break_pending() || (until_key && !keys.empty())) return;
    auto now = SteadyClock::now();
    if (escape_deadline && now >= *escape_deadline) {
      escape_deadline.reset();
      TakeCodes(decoder.Expire(), false);
      continue;
    }
    if (deadline && now >= *deadline) return;
    std::optional<SteadyClock::time_point> wake_at = deadline;
    if (escape_deadline && (!wake_at || *escape_deadline < *wake_at)) wake_at = escape_deadline;
    int timeout = -1;
    if (wake_at) {
      auto left = std::chrono::ceil<std::chrono::milliseconds>(*wake_at - now).count();
      timeout = static_cast<int>(std::min<long long>(left, 1 << 30));
    }
    pollfd fds[2] = {{kInput, POLLIN, 0}, {wake[0], POLLIN, 0}};
    int ready = ::poll(fds, 2, timeout);
    if (ready < 0) {
      if (errno == EINTR) continue;
      hung_up = true;
      return;
    }
    if (fds[1].revents & POLLIN) {
      // One read a turn: while signals keep coming, draining to the end would never let the loop
      // see a break already pending; what is left wakes the next poll.
      char drain[64];
      [[maybe_unused]] const ssize_t drained = ::read(wake[0], drain, sizeof drain);
    }
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
      char bytes[256];
      ssize_t n = ::read(kInput, bytes, sizeof bytes);
      if (n > 0) {
        const bool hidden = renderer.notice_shown();
        const std::vector<int> decoded =
            decoder.Feed(std::string_view(bytes, static_cast<std::size_t>(n)));
        Service();  // a resize that came with the keys decides whether the notice hides them
        TakeCodes(decoded, hidden);
        escape_deadline.reset();
        if (decoder.pending()) escape_deadline = SteadyClock::now() + decoder.escape_timeout();
      } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
        hung_up = true;  // the terminal is gone: end as a keyboard break would
      }
    } else if (fds[0].revents & POLLNVAL) {
      hung_up = true;
    }
  }
}

void TerminalSession::State::ReadWaiting(bool hidden) {
  while (!hung_up) {
    pollfd in{kInput, POLLIN, 0};
    const int ready = ::poll(&in, 1, 0);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0 || !(in.revents & (POLLIN | POLLHUP | POLLERR))) return;
    char bytes[256];
    const ssize_t n = ::read(kInput, bytes, sizeof bytes);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) return;
    if (n <= 0) {
      hung_up = true;
      return;
    }
    TakeCodes(decoder.Feed(std::string_view(bytes, static_cast<std::size_t>(n))), hidden);
    escape_deadline.reset();
    if (decoder.pending()) escape_deadline = SteadyClock::now() + decoder.escape_timeout();
  }
}

std::string MissingTerminal() {
  const bool input = ::isatty(kInput) == 1;
  const bool output = ::isatty(kOutput) == 1;
  if (input && output) return {};
  const char* which = !input && !output ? "standard input and output are not terminals"
                      : !input          ? "standard input is not a terminal"
                                        : "standard output is not a terminal";
  return std::string("kesmor: ") + which + "; it runs only in a terminal\n";
}

TerminalSession::TerminalSession() {
  // Only the character type: numbers and messages keep the C locale's form.
  std::setlocale(LC_CTYPE, "");
  state_ = std::make_unique<State>(TerminalCodes::FromTerminfo(kOutput));
  State& s = *state_;
  s.display = std::make_unique<TerminalDisplay>(s);
  s.keyboard = std::make_unique<TerminalKeyboard>(s);
  s.speaker = std::make_unique<BellSpeaker>(s);
  s.clock = std::make_unique<ServingClock>(s);
  s.active = true;

  // The handlers come first and go last: from the first change to the terminal until the process
  // is gone, no signal can end the program with the terminal left in the program's modes.
  if (::pipe2(s.wake, O_NONBLOCK | O_CLOEXEC) == 0) s.emergency.wake_fd = s.wake[1];
  termios saved{};
  const bool has_modes = ::tcgetattr(kInput, &saved) == 0;
  s.emergency.has_modes = has_modes;
  s.emergency.saved_modes = saved;
  s.emergency.SetLeave(s.codes.sgr0 + s.codes.cnorm + s.codes.smam + s.codes.rmcup);
  s.handlers.emplace(s.emergency);

  if (has_modes) {
    termios modes = saved;
    // Keys one by one and unechoed. Signals stay on: Ctrl+C interrupts, Ctrl+Z suspends, and a
    // serial break interrupts too (BRKINT). Ctrl+\ becomes an ordinary key.
    modes.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR | ISTRIP | PARMRK);
    modes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | IEXTEN);
    modes.c_cc[VMIN] = 1;
    modes.c_cc[VTIME] = 0;
    modes.c_cc[VQUIT] = _POSIX_VDISABLE;
    s.program_modes = modes;
    s.undo.push_back([saved] { SetModesRetrying(kInput, saved); });
    SetModesRetrying(kInput, modes);
  }

  s.undo.push_back([&s] { s.Write(s.codes.rmcup); });
  s.Write(s.codes.smcup);
  s.undo.push_back([&s] { s.Write(s.codes.smam); });
  s.Write(s.codes.rmam);
  s.undo.push_back([&s] { s.Write(s.codes.cnorm); });
  s.undo.push_back([&s] { s.Write(s.codes.sgr0); });
}

TerminalSession::~TerminalSession() {
  Restore();
  State& s = *state_;
  s.handlers.reset();
  s.emergency.wake_fd = -1;
  for (int& fd : s.wake) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
}

Display& TerminalSession::display() { return *state_->display; }
Keyboard& TerminalSession::keyboard() { return *state_->keyboard; }
Speaker& TerminalSession::speaker() { return *state_->speaker; }
Clock& TerminalSession::clock() { return *state_->clock; }

PlatformFacts TerminalSession::facts() const {
  PlatformFacts facts;
  if (state_->codes.colours < 8) {
    facts.video_mode = 7;
    facts.display_combination = 7;  // VGA with a monochrome display
    facts.monochrome_adapter = true;
  }
  return facts;
}

void TerminalSession::HoldSignalsUntilExit() {
  sigset_t all;
  sigfillset(&all);
  ::sigprocmask(SIG_BLOCK, &all, nullptr);
}

void TerminalSession::Restore() {
  if (!state_->active) return;
  state_->active = false;
  while (!state_->undo.empty()) {
    std::function<void()> step = std::move(state_->undo.back());
    state_->undo.pop_back();
    step();
  }
  // From here a crash or a stop finds the terminal given back already.
  state_->emergency.armed = false;
}

}  // namespace kesmor
