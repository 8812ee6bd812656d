// The runtime error report, the keyboard break and the boundary every end passes through.
#include "base/program_end.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <exception>
#include <string_view>

#include "base/printable_name.h"

namespace kesmor {

// The status keeps the whole number while the text shows its last three digits: error 1005 thrown
// by FatalError prints as 005.
std::string RuntimeErrorReport(int error, FailurePlace place) {
  char text[64];
  std::snprintf(text, sizeof text, "Runtime error %03d at %04X:%04X.\r\n", error % 1000,
                static_cast<unsigned>(place.part()), static_cast<unsigned>(place.step()));
  return text;
}

void FatalError(int error, FailurePlace place) {
  throw ProgramEnd{error, RuntimeErrorReport(error, place), true};
}

void WriteReport(const ProgramEnd& end) {
  std::string_view left = end.report;
  while (!left.empty()) {
    ssize_t n = ::write(STDOUT_FILENO, left.data(), left.size());
    if (n > 0) {
      // A write may take only part of the report; the bytes sent are dropped and the loop goes on
      // with the rest.
      left.remove_prefix(static_cast<std::size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      // errno counts only after a negative result. EINTR tries again; any other error, or a write
      // of nothing, gives up the rest silently.
      return;
    }
  }
}

// The inner handlers build and copy strings, which can throw again, and handlers of the same try
// would not catch that. The outer try does; otherwise noexcept would end the process through
// std::terminate.
ProgramEnd EndOf(const std::function<ProgramEnd()>& work) noexcept {
  constexpr FailurePlace kPlace = Place(part::kProgram, step::kNoFileOperation);
  try {
    try {
      return work();
    } catch (const ProgramEnd& end) {
      return end;
    } catch (const std::exception& failure) {
      // The exception's text may hold any bytes, so it is escaped: an ESC shows as \x1b.
      return ProgramEnd{kUnexpectedFailure,
                        RuntimeErrorReport(kUnexpectedFailure, kPlace) +
                            "An unexpected failure: " + PrintableName(failure.what()) + "\r\n",
                        true};
    } catch (...) {
      return ProgramEnd{kUnexpectedFailure,
                        RuntimeErrorReport(kUnexpectedFailure, kPlace) +
                            "An unexpected failure of no known kind\r\n",
                        true};
    }
  } catch (...) {
    // Even the report could not be made (no memory left for it): the error number alone.
    return ProgramEnd{kUnexpectedFailure, {}, true};
  }
}

// runtime_error stays false, which tells this end from FatalError's.
void KeyboardBreak() { throw ProgramEnd{255, "^C\r\n"}; }

}  // namespace kesmor
