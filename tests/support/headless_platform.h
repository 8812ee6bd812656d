#ifndef KESMOR_TESTS_SUPPORT_HEADLESS_PLATFORM_H_
#define KESMOR_TESTS_SUPPORT_HEADLESS_PLATFORM_H_

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "operations/program.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/keyboard.h"
#include "platform/platform_facts.h"
#include "platform/screen_memory.h"
#include "platform/speaker.h"

namespace kesmor::testing {

// PC scan codes of the extended keys the tests type.
namespace scan {
inline constexpr uint8_t kF7 = 0x41, kF9 = 0x43, kF10 = 0x44, kPageUp = 0x49, kRight = 0x4D,
                         kDown = 0x50, kInsert = 0x52, kDelete = 0x53, kShiftF5 = 0x58,
                         kCtrlF4 = 0x61, kCtrlF6 = 0x63, kCtrlF7 = 0x64, kAltF2 = 0x69,
                         kAltF6 = 0x6D, kAltF9 = 0x70, kCtrlPrintScreen = 0x72, kCtrlLeft = 0x73,
                         kAlt1 = 0x78, kShiftF6 = 0x59, kLeft = 0x4B, kUp = 0x48, kHome = 0x47,
                         kEnd = 0x4F, kF1 = 0x3B;
}  // namespace scan

// Keys from a script. When the script runs out, ReadKey throws std::runtime_error so that a test
// that forgot a key fails instead of hanging.
class ScriptedKeyboard : public Keyboard {
 public:
  // Each byte of the text is one key code ("\r" is Enter).
  ScriptedKeyboard& Type(std::string_view text);
  // Text followed by Enter.
  ScriptedKeyboard& Line(std::string_view text);
  ScriptedKeyboard& Extended(uint8_t scan_code);
  // A keyboard break arrives at this point of the script.
  ScriptedKeyboard& Break();
  // Runs the check when the program asks for the next key after those already scripted: the
  // screen is then exactly as the operator would see it while the program waits.
  ScriptedKeyboard& Inspect(std::function<void()> check);

  int ReadKey() override;
  bool KeyAvailable() override;
  bool BreakPending() override { return broken_; }
  void DiscardTypeahead() override;

  // Keys (and inspections) not yet read.
  std::size_t remaining() const { return keys_.size(); }

 private:
  using Step = std::variant<int, std::function<void()>>;
  void RunInspections();

  std::deque<Step> keys_;
  bool broken_ = false;
};

// What the screen showed when a key was read: the status line, the cursor and its visibility.
struct KeyReadView {
  std::string status_line;  // row 18's text, trailing blanks removed
  int cursor_column;
  int cursor_row;
  bool cursor_visible;
};

// A keyboard script that also notes what the screen showed at every key read.
class WatchedKeyboard : public ScriptedKeyboard {
 public:
  explicit WatchedKeyboard(const ScreenMemory& screen) : screen_(screen) {}
  int ReadKey() override;
  bool BreakPending() override { return raised_ || ScriptedKeyboard::BreakPending(); }
  const std::vector<KeyReadView>& reads() const { return reads_; }
  // A keyboard break becomes pending now, as a signal arriving between two key reads does.
  void RaiseBreak() { raised_ = true; }

 private:
  const ScreenMemory& screen_;
  bool raised_ = false;
  std::vector<KeyReadView> reads_;
};

// Counts presents; the screen memory itself is what tests read. After KeepFrames it also keeps a
// copy of the screen as each present showed it.
class HeadlessDisplay : public Display {
 public:
  void Present(const ScreenMemory& screen) override {
    ++presents_;
    if (keep_frames_) frames_.push_back(screen);
  }
  int presents() const { return presents_; }
  void KeepFrames() { keep_frames_ = true; }
  const std::vector<ScreenMemory>& frames() const { return frames_; }

 private:
  int presents_ = 0;
  bool keep_frames_ = false;
  std::vector<ScreenMemory> frames_;
};

// One thing the speaker or the clock was asked to do, at the fake time it happened.
struct SoundEvent {
  enum class Kind { kSound, kNoSound, kDelay } kind;
  int value;  // hertz or milliseconds
  long time;  // fake milliseconds since the start
  bool operator==(const SoundEvent&) const = default;
};

// A clock whose delays take no time and a speaker that records; they share one event log.
class EventLog {
 public:
  std::vector<SoundEvent>& events() { return events_; }
  long now() const { return now_; }
  void Advance(int milliseconds) { now_ += milliseconds; }

 private:
  std::vector<SoundEvent> events_;
  long now_ = 0;
};

class RecordingSpeaker : public Speaker {
 public:
  explicit RecordingSpeaker(EventLog& log) : log_(log) {}
  void Sound(int hertz) override {
    log_.events().push_back({SoundEvent::Kind::kSound, hertz, log_.now()});
  }
  void NoSound() override { log_.events().push_back({SoundEvent::Kind::kNoSound, 0, log_.now()}); }

 private:
  EventLog& log_;
};

class FakeClock : public Clock {
 public:
  explicit FakeClock(EventLog& log) : log_(log) {}
  void Delay(int milliseconds) override {
    log_.events().push_back({SoundEvent::Kind::kDelay, milliseconds, log_.now()});
    log_.Advance(milliseconds);
  }
  std::int64_t Now() override { return log_.now(); }

 private:
  EventLog& log_;
};

// The machine a test runs the program on: screen memory, a watched keyboard script, a display that
// counts presents, a speaker and a clock sharing one event log, and the facts the machine reports.
// It is neither copied nor moved: the Platform it hands out refers to its pieces.
struct HeadlessPlatform {
  explicit HeadlessPlatform(PlatformFacts facts_in = {}) : facts(std::move(facts_in)) {}
  HeadlessPlatform(const HeadlessPlatform&) = delete;
  HeadlessPlatform& operator=(const HeadlessPlatform&) = delete;

  // The pieces as the program sees them.
  Platform platform() { return Platform{screen, display, keyboard, speaker, clock, facts}; }

  ScreenMemory screen;
  WatchedKeyboard keyboard{screen};
  HeadlessDisplay display;
  EventLog log;
  RecordingSpeaker speaker{log};
  FakeClock clock{log};
  PlatformFacts facts;
};

}  // namespace kesmor::testing

#endif  // KESMOR_TESTS_SUPPORT_HEADLESS_PLATFORM_H_
