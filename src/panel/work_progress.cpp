// The status line's progress of a long copy, shown once it lasts and put back when done.
#include "panel/work_progress.h"

#include <cstddef>

namespace kesmor {
namespace {

constexpr int kColumns = 80;

}  // namespace

std::string ProgressText(const FileWork& work, std::uint64_t done, std::uint64_t total) {
  std::string sources;
  for (const std::string& source : work.sources) {
    if (!sources.empty()) sources += "+";
    sources += source;
  }
  // A zero total counts as 100, which avoids dividing by zero. Otherwise the result is cut down,
  // so 999 of 1000 gives 99.
  const std::uint64_t percent = total == 0 ? 100 : (done >= total ? 100 : done * 100 / total);
  return "Copying " + sources + " to " + work.target + ": " + std::to_string(percent) + "%";
}

void WorkProgress::FileWorkAdvanced(const FileWork& work, std::uint64_t done, std::uint64_t total) {
  keyboard_.TakeTypedKeys();
  const std::int64_t now = clock_.Now();
  // The first report only starts the timing, so a step that reports once draws nothing.
  if (!running_) {
    running_ = true;
    started_ = now;
    return;
  }
  if (now - started_ < kShowAfter) return;
  // An empty saved_ means nothing is drawn yet, so the first drawing does not wait on drawn_. One
  // drawn at 500 ms is next redrawn at 750 or later.
  if (!saved_.empty() && now - drawn_ < kRedrawEvery) return;
  // Saved only before the first drawing, or a later redraw would save the progress text itself.
  if (saved_.empty()) {
    for (int column = 1; column <= kColumns; ++column) {
      saved_.push_back(screen_.character(row_, column));
      saved_.push_back(screen_.attribute(row_, column));
    }
  }
  std::string text = ProgressText(work, done, total);
  // A long name gives way at its start: the percentage stays in sight.
  if (text.size() > kColumns) text.erase(0, text.size() - kColumns);
  const std::uint8_t attribute = saved_[1];
  for (int column = 1; column <= kColumns; ++column) {
    const auto at = static_cast<std::size_t>(column - 1);
    const auto glyph = static_cast<std::uint8_t>(at < text.size() ? text[at] : ' ');
    screen_.SetCell(row_, column, glyph, attribute);
  }
  drawn_ = now;
  display_.Present(screen_);
}

void WorkProgress::FileWorkEnded(const FileWork&, WorkOutcome) {
  running_ = false;
  if (saved_.empty()) return;
  for (int column = 1; column <= kColumns; ++column) {
    // Cells are stored as character and attribute pairs, so column 3 is at 4 and 5.
    const std::size_t at = 2 * static_cast<std::size_t>(column - 1);
    screen_.SetCell(row_, column, saved_[at], saved_[at + 1]);
  }
  // Emptying it makes the next step save the row afresh.
  saved_.clear();
  display_.Present(screen_);
}

}  // namespace kesmor
