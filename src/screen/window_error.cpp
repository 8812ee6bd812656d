// The window stack's error messages, and the window that halts the program with one.
#include "screen/window_error.h"

#include <array>
#include <string_view>

#include "base/program_end.h"
#include "screen/direct_video.h"
#include "screen/screen_context.h"
#include "screen/window_stack.h"

namespace kesmor {
namespace {

// Turns a window stack failure into a message and the end of the program. HeapCheck returns only
// when one free block is large enough; otherwise WindowError shows the lines in a window and
// throws ProgramEnd with the same lines as its report. Error codes count from 1, so code 1 is the
// first entry here.
constexpr std::array<std::string_view, 8> kMessages = {
    "Not enough Heap space!",    "Too many Windows!",        "Too many Virtual Windows!",
    "Perm window out of order!", "No window to remove!",     "Hidden window not found!",
    "Virtual screen not found!", "Video page not available!"};

constexpr char kHalted[] = "Program halted.";
constexpr std::size_t kMaxFiguresLength = 40;

}  // namespace

std::string WindowErrorMessage(int code) {
  if (code < 1 || code > static_cast<int>(kMessages.size())) return {};
  return std::string(kMessages[code - 1]);
}

bool HeapCheck(ScreenContext& screen, std::size_t size) {
  if (screen.windows.heap.largest_free() >= size) return true;
  WindowError(screen, kErrorHeap);
}

void WindowError(ScreenContext& screen, int code) {
  WindowStack& stack = screen.windows;
  const std::string line1 = WindowErrorMessage(code);
  std::string line2;
  if (code == kErrorHeap) {
    // Taken before the stack is reset below, so the figures show the heap as it was when the error
    // arose.
    line2 = "Mem=" + std::to_string(stack.heap.total_free()) + "/" +
            "Max=" + std::to_string(stack.heap.largest_free());
    line2.resize(std::min(line2.size(), kMaxFiguresLength));
  }

  stack.window_count = 0;
  LoadWindow(screen, 0);
  // Writing and showing both go to page 0, so the error window is drawn on the page the operator
  // sees.
  SelectWritePage(screen, 0);
  SetDisplayPage(screen, 0);
  stack.window_options = kTransient;
  OpenWindow(screen, 0, 0, 5, 42, 0x70, 0xF0, 3, 6);
  WriteCentredInWindow(screen, 1, line1);
  WriteCentredInWindow(screen, 2, line2);
  WriteCentredInWindow(screen, 3, kHalted);
  SetCursorShape(screen, screen.video.initial_cursor_shape);

  std::string report = line1 + "\r\n";
  // Errors other than the heap one have no second line; the window keeps its row, but the report
  // leaves it out.
  if (!line2.empty()) report += line2 + "\r\n";
  report += std::string(kHalted) + "\r\n";
  throw ProgramEnd{0, report};
}

}  // namespace kesmor
