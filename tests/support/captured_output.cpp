/*
 * Backs both streams with open_memstream buffers tracked in the members, so this object must
 * outlive the contexts it hands out.
 */
#include "support/captured_output.h"

#include <cstdlib>

#include <gtest/gtest.h>

namespace kesmor::testing {

CapturedOutput::CapturedOutput() {
  out_.file = ::open_memstream(&out_.bytes, &out_.size);
  err_.file = ::open_memstream(&err_.bytes, &err_.size);
  EXPECT_NE(out_.file, nullptr);
  EXPECT_NE(err_.file, nullptr);
}

CapturedOutput::~CapturedOutput() {
  for (Stream* stream : {&out_, &err_}) {
    // fclose comes before free because closing still flushes into the buffer and may move it.
    if (stream->file != nullptr) std::fclose(stream->file);
    std::free(stream->bytes);
  }
}

SubcommandContext CapturedOutput::Context(const std::filesystem::path& directory) const {
  return SubcommandContext{directory, out_.file, err_.file};
}

std::string CapturedOutput::Contents(const Stream& stream) {
  // The flush brings bytes and size up to date; without it they could lag behind what was written.
  std::fflush(stream.file);
  return std::string(stream.bytes, stream.size);
}

std::string CapturedOutput::out() const { return Contents(out_); }
std::string CapturedOutput::err() const { return Contents(err_); }

}  // namespace kesmor::testing
