#ifndef KESMOR_TESTS_SUPPORT_CAPTURED_OUTPUT_H_
#define KESMOR_TESTS_SUPPORT_CAPTURED_OUTPUT_H_

#include <cstdio>
#include <filesystem>
#include <string>

#include "cli/subcommand.h"

namespace kesmor::testing {

// A subcommand's standard output and standard error as two streams kept in memory
// (open_memstream), for tests that call a subcommand's function directly.
class CapturedOutput {
 public:
  CapturedOutput();
  ~CapturedOutput();
  CapturedOutput(const CapturedOutput&) = delete;
  CapturedOutput& operator=(const CapturedOutput&) = delete;

  // A context on the board directory writing into these streams.
  SubcommandContext Context(const std::filesystem::path& directory) const;
  // Everything written so far.
  std::string out() const;
  std::string err() const;

 private:
  struct Stream {
    std::FILE* file = nullptr;
    char* bytes = nullptr;
    std::size_t size = 0;
  };
  static std::string Contents(const Stream& stream);

  Stream out_;
  Stream err_;
};

}  // namespace kesmor::testing

#endif  // KESMOR_TESTS_SUPPORT_CAPTURED_OUTPUT_H_
