// The program's one error boundary: whatever is thrown through it comes out as an end to report.
#include "base/program_end.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <system_error>

namespace kesmor::testing {
namespace {

// The three ends the boundary knows: one returned by the work, which passes unchanged, a fatal
// error and a keyboard break.
TEST(ErrorBoundaryTest, GivesTheEndTheWorkReturnsOrThrows) {
  const ProgramEnd returned = EndOf([] { return ProgramEnd{7, ""}; });
  EXPECT_EQ(returned.status, 7);
  EXPECT_EQ(returned.report, "");
  EXPECT_FALSE(returned.runtime_error);

  // The return type has to be written out: the body has no return statement, so the lambda would
  // otherwise be deduced to return void.
  const ProgramEnd thrown =
      EndOf([]() -> ProgramEnd { FatalError(5, Place(part::kStartup, step::kOpen)); });
  EXPECT_EQ(thrown.status, 5);
  // The error number is padded to three digits, and the place is kStartup, 0110, with kOpen, 0100.
  EXPECT_EQ(thrown.report, "Runtime error 005 at 0110:0100.\r\n");
  EXPECT_TRUE(thrown.runtime_error);

  // A break reports only ^C, without a runtime error line, and has a status of its own.
  const ProgramEnd broken = EndOf([]() -> ProgramEnd { KeyboardBreak(); });
  EXPECT_EQ(broken.status, 255);
  EXPECT_EQ(broken.report, "^C\r\n");
}

// Whatever else is thrown ends with status 162 at 0100:0000, and only the second line differs: the
// exception's what() text, or a fixed one for a thrown value such as 42 that is no std::exception.
TEST(ErrorBoundaryTest, AnythingElseIsAnUnexpectedFailureAndEscapesNot) {
  struct Case {
    std::function<ProgramEnd()> work;
    std::string second_line;
  };
  const Case cases[] = {
      {[]() -> ProgramEnd { throw std::runtime_error("the keyboard script ran out"); },
       "An unexpected failure: the keyboard script ran out\r\n"},
      // What std::filesystem::current_path() throws in a removed directory.
      {[]() -> ProgramEnd {
         // The expected line holds the standard library's own "filesystem error: " prefix and the
         // system's text for the error code, so it depends on both.
         throw std::filesystem::filesystem_error(
             "cannot get current path", std::make_error_code(std::errc::no_such_file_or_directory));
       },
       "An unexpected failure: filesystem error: cannot get current path: No such file or "
       "directory\r\n"},
      {[]() -> ProgramEnd { throw std::bad_alloc(); }, "An unexpected failure: std::bad_alloc\r\n"},
      // A name in the text is escaped as every name the program shows.
      {[]() -> ProgramEnd { throw std::runtime_error("bad \x1b[2J name"); },
       "An unexpected failure: bad \\x1b[2J name\r\n"},
      {[]() -> ProgramEnd { throw 42; }, "An unexpected failure of no known kind\r\n"},
  };
  for (const Case& c : cases) {
    const ProgramEnd end = EndOf(c.work);
    EXPECT_EQ(end.status, 162);
    EXPECT_EQ(end.report, "Runtime error 162 at 0100:0000.\r\n" + c.second_line);
    EXPECT_TRUE(end.runtime_error);
  }
}

}  // namespace
}  // namespace kesmor::testing
