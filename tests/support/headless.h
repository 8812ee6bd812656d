#ifndef KESMOR_TESTS_SUPPORT_HEADLESS_H_
#define KESMOR_TESTS_SUPPORT_HEADLESS_H_

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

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
  enum Kind { kSound, kNoSound, kDelay } kind;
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
    log_.events().push_back({SoundEvent::kSound, hertz, log_.now()});
  }
  void NoSound() override { log_.events().push_back({SoundEvent::kNoSound, 0, log_.now()}); }

 private:
  EventLog& log_;
};

class FakeClock : public Clock {
 public:
  explicit FakeClock(EventLog& log) : log_(log) {}
  void Delay(int milliseconds) override {
    log_.events().push_back({SoundEvent::kDelay, milliseconds, log_.now()});
    log_.Advance(milliseconds);
  }

 private:
  EventLog& log_;
};

// A fresh temporary directory, removed with everything in it at the end of the test (read-only
// files included). `base` is where it is made: the system's temporary directory by default.
class TempDirectory {
 public:
  explicit TempDirectory(
      const std::filesystem::path& base = std::filesystem::temp_directory_path());
  ~TempDirectory();
  TempDirectory(const TempDirectory&) = delete;
  TempDirectory& operator=(const TempDirectory&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// A board directory of the tests' own, fresh and temporary, with the file helpers they use.
class TempBoard {
 public:
  explicit TempBoard(const std::filesystem::path& base = std::filesystem::temp_directory_path())
      : directory_(base) {}

  const std::filesystem::path& board_path() const { return directory_.path(); }
  // Writes a file into the board directory, bytes as given.
  void WriteFile(std::string_view name, std::string_view bytes) const;
  // The bytes of a file in the board directory; fails the test when it is missing.
  std::string ReadFile(std::string_view name) const;
  bool FileExists(std::string_view name) const;
  void RemoveFile(std::string_view name) const;
  // Takes every write permission bit away, as the DOS read-only attribute would.
  void MakeReadOnly(std::string_view name) const;
  // The names of the entries in the board directory, sorted, hidden ones included.
  std::vector<std::string> FileNames() const;
  // Every entry with its bytes, sorted by name: a picture of the whole board to compare.
  std::vector<std::pair<std::string, std::string>> Files() const;

 private:
  TempDirectory directory_;
};

// A whole headless machine with a program on a board in a temporary directory.
class HeadlessMachine : public TempBoard {
 public:
  explicit HeadlessMachine(PlatformFacts facts = {});

  ScreenMemory& screen() { return screen_; }
  ScriptedKeyboard& keyboard() { return keyboard_; }
  HeadlessDisplay& display() { return display_; }
  EventLog& log() { return log_; }
  Program& program() { return *program_; }

  // Runs the whole program to its end.
  ProgramEnd Run();

 private:
  ScreenMemory screen_;
  ScriptedKeyboard keyboard_;
  HeadlessDisplay display_;
  EventLog log_;
  RecordingSpeaker speaker_{log_};
  FakeClock clock_{log_};
  std::unique_ptr<Program> program_;
};

// Names the cases of a parameterised test by their `name` member.
struct CaseName {
  template <class Param>
  std::string operator()(const ::testing::TestParamInfo<Param>& param_info) const {
    return param_info.param.name;
  }
};

// A KESMOR.DAT of the given descriptions (each padded to 30 bytes), free slots after them.
std::string DataFileOf(const std::vector<std::string>& descriptions);

}  // namespace kesmor::testing

#endif  // KESMOR_TESTS_SUPPORT_HEADLESS_H_
