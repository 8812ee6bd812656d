/*
 * Builds the closing text and throws it in a ProgramEnd, so FatalError and KeyboardBreak do not
 * return; error 1007 prints as 007 but is thrown whole.
 */
#include "platform/program_end.h"

#include <cstdio>

namespace kesmor {

std::string RuntimeErrorReport(int error, FailurePlace place) {
  char text[64];
  std::snprintf(text, sizeof text, "Runtime error %03d at %04X:%04X.\r\n", error % 1000,
                static_cast<unsigned>(place.part), static_cast<unsigned>(place.step));
  return text;
}

void FatalError(int error, FailurePlace place) {
  throw ProgramEnd{error, RuntimeErrorReport(error, place)};
}

void KeyboardBreak() { throw ProgramEnd{255, "^C\r\n"}; }

}  // namespace kesmor
