/*
 * Feeds the program a scripted run of keys, with checks queued among them in one deque. Until a
 * break is reached, reading or polling first runs the checks at the front and then looks at the
 * key behind them. Once it is reached, broken_ stays set and every later read returns the break
 * without touching the queue.
 */
#include "support/headless_platform.h"

#include <stdexcept>
#include <utility>

#include "panel/status_line.h"

namespace kesmor::testing {

ScriptedKeyboard& ScriptedKeyboard::Type(std::string_view text) {
  for (char c : text) keys_.push_back(static_cast<uint8_t>(c));
  return *this;
}

ScriptedKeyboard& ScriptedKeyboard::Line(std::string_view text) { return Type(text).Type("\r"); }

ScriptedKeyboard& ScriptedKeyboard::Extended(uint8_t scan_code) {
  keys_.push_back(0);
  keys_.push_back(scan_code);
  return *this;
}

ScriptedKeyboard& ScriptedKeyboard::Break() {
  keys_.push_back(kKeyBreak);
  return *this;
}

ScriptedKeyboard& ScriptedKeyboard::Inspect(std::function<void()> check) {
  keys_.push_back(std::move(check));
  return *this;
}

void ScriptedKeyboard::RunInspections() {
  while (!keys_.empty() && std::holds_alternative<std::function<void()>>(keys_.front())) {
    // Taken out of the queue before it runs, so a check that throws or scripts more keys is not
    // run again.
    auto check = std::move(std::get<std::function<void()>>(keys_.front()));
    keys_.pop_front();
    check();
  }
}

int ScriptedKeyboard::ReadKey() {
  if (broken_) return kKeyBreak;
  RunInspections();
  if (keys_.empty()) throw std::runtime_error("the keyboard script ran out of keys");
  int key = std::get<int>(keys_.front());
  keys_.pop_front();
  if (key == kKeyBreak) broken_ = true;
  return key;
}

bool ScriptedKeyboard::KeyAvailable() {
  RunInspections();
  // The break stays queued here; the next ReadKey returns it because broken_ is set.
  if (!keys_.empty() && std::get<int>(keys_.front()) == kKeyBreak) broken_ = true;
  return !keys_.empty();
}

void ScriptedKeyboard::DiscardTypeahead() {
  std::erase_if(keys_, [](const Step& step) { return std::holds_alternative<int>(step); });
}

int WatchedKeyboard::ReadKey() {
  std::string status = screen_.RowText(kStatusLine);
  // On a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole text is
  // erased.
  status.erase(status.find_last_not_of(' ') + 1);
  reads_.push_back(
      {status, screen_.cursor_column(), screen_.cursor_row(), screen_.cursor_visible()});
  return ScriptedKeyboard::ReadKey();
}

}  // namespace kesmor::testing
