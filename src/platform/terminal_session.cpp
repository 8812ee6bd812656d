// A first, minimal terminal: whole-screen redraws and single-byte keys.
#include "platform/terminal_session.h"

#include <curses.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <clocale>
#include <thread>

#include "platform/cp437.h"

namespace kesmor {

namespace {

class CursesDisplay : public Display {
 public:
  void Present(const ScreenMemory& screen) override {
    for (int row = 1; row <= screen.rows(); ++row) {
      for (int column = 1; column <= screen.columns(); ++column) {
        wchar_t glyph[2] = {static_cast<wchar_t>(Cp437ToUnicode(screen.character(row, column))), 0};
        cchar_t cell;
        setcchar(&cell, glyph, 0, 0, nullptr);
        mvadd_wch(row - 1, column - 1, &cell);
      }
    }
    curs_set(screen.cursor_visible() ? 1 : 0);
    move(screen.cursor_row() - 1, screen.cursor_column() - 1);
    refresh();
  }
};

class CursesKeyboard : public Keyboard {
 public:
  int ReadKey() override {
    unsigned char byte;
    if (::read(0, &byte, 1) != 1) return kKeyBreak;
    if (byte == 3) {
      broken_ = true;
      return kKeyBreak;
    }
    return byte;
  }
  bool KeyAvailable() override {
    pollfd fd{0, POLLIN, 0};
    return ::poll(&fd, 1, 0) > 0;
  }
  bool BreakPending() override { return broken_; }
  void DiscardTypeahead() override {}

 private:
  bool broken_ = false;
};

class BellSpeaker : public Speaker {
 public:
  void Sound(int) override { beep(); }
  void NoSound() override {}
};

class SleepingClock : public Clock {
 public:
  void Delay(int milliseconds) override {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
  }
};

}  // namespace

struct TerminalSession::State {
  CursesDisplay display;
  CursesKeyboard keyboard;
  BellSpeaker speaker;
  SleepingClock clock;
  bool active = false;
};

TerminalSession::TerminalSession() : state_(std::make_unique<State>()) {
  std::setlocale(LC_ALL, "");
  initscr();
  raw();
  noecho();
  state_->active = true;
}

TerminalSession::~TerminalSession() { Restore(); }

Display& TerminalSession::display() { return state_->display; }
Keyboard& TerminalSession::keyboard() { return state_->keyboard; }
Speaker& TerminalSession::speaker() { return state_->speaker; }
Clock& TerminalSession::clock() { return state_->clock; }
PlatformFacts TerminalSession::facts() const { return PlatformFacts{}; }

void TerminalSession::Restore() {
  if (!state_->active) return;
  state_->active = false;
  curs_set(1);
  endwin();
}

}  // namespace kesmor
