// A DOS text file: lines read in blocks, each up to its CR, the data to byte 26; written whole.
#include "store/dos_text_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <optional>

#include "store/taken_names.h"
#include "store/utf8_file_name.h"

namespace kesmor {
namespace {

// Reads and writes text files under DOS conventions, giving results as DOS error numbers with 0
// for success. Reading goes from OpenRead through repeated ReadLine calls, which draw on one
// shared block that Fill renews once it is used up. Writing goes from Create through Write, which
// only gathers bytes in memory, to Flush or Close, which hand them to the replacement file and
// commit it. Both opening calls first drop whatever the object held, so bytes not flushed by then
// are lost.
constexpr int kEndOfData = 26;

}  // namespace

DosTextFile::~DosTextFile() { Discard(); }

void DosTextFile::Discard() {
  in_.Close();
  block_start_ = 0;
  block_end_ = 0;
  offset_ = 0;
  at_end_ = false;
  after_cr_ = false;
  out_.Close();
  pending_.clear();
}

int DosTextFile::OpenRead(const BoardDirectory& directory, std::string_view name) {
  Discard();
  files_ = &directory.files();
  int error = 0;
  target_ = directory.Resolve(name, &error);
  if (error != 0) return DosErrorFromErrno(error);
  FileStatus status;
  return DosErrorFromErrno(directory.OpenForReading(target_, &in_, &status));
}

// Reads only when the block is used up. Success with `more` false means end of file; a failed read
// leaves the block empty.
int DosTextFile::Fill(bool* more) {
  *more = block_start_ < block_end_;
  if (*more) return 0;
  block_.resize(kReadBlock);
  block_start_ = 0;
  block_end_ = 0;
  std::size_t got = 0;
  if (int error = files_->Read(in_.fd(), block_.data(), block_.size(), &got)) {
    return DosErrorFromErrno(error);
  }
  block_end_ = got;
  offset_ += got;
  *more = got > 0;
  return 0;
}

// Called only between blocks, when offset_ matches the descriptor's position, and once the line is
// full. A hole reads as zero bytes, which hold neither CR nor byte 26, so skipping it cannot
// change where the line ends.
int DosTextFile::SkipHole() {
  std::uint64_t data = offset_;
  const int error = files_->SeekData(in_.fd(), offset_, &data);
  if (error == ENXIO) {
    // Nothing but a hole to the end: the data ends there, as at the end of the file.
    at_end_ = true;
    return 0;
  }
  // A file system without holes, or one that cannot say: the bytes are read as they are.
  if (error == EINVAL || error == ENOTSUP || error == ESPIPE) return 0;
  if (error != 0) return DosErrorFromErrno(error);
  offset_ = data;
  return 0;
}

// With max 3, "ABCDE\r\nFG" gives "ABC", the rest up to the CR being dropped, then "FG". An empty
// line with result 0 may be a blank line or the end; at_end_ tells them apart.
int DosTextFile::ReadLine(std::size_t max, std::string* line) {
  line->clear();
  if (!in_.is_open()) return kDosAccessDenied;
  if (at_end_) return 0;
  bool more = false;
  // The LF is looked for only now because it may lie in the next block. A failed Fill keeps the
  // flag, so a retry still skips it.
  if (after_cr_) {
    if (int error = Fill(&more)) return error;
    after_cr_ = false;
    if (more && block_[block_start_] == '\n') ++block_start_;
  }
  for (;;) {
    if (int error = Fill(&more)) return error;
    if (!more) {
      at_end_ = true;
      return 0;
    }
    const char* begin = block_.data() + block_start_;
    const std::size_t left = block_end_ - block_start_;
    const char* cr = static_cast<const char*>(std::memchr(begin, '\r', left));
    const std::size_t before_cr = cr != nullptr ? static_cast<std::size_t>(cr - begin) : left;
    // Searched only up to the CR: a byte 26 beyond it belongs to a later line.
    const char* end = static_cast<const char*>(std::memchr(begin, kEndOfData, before_cr));
    const std::size_t data = end != nullptr ? static_cast<std::size_t>(end - begin) : before_cr;
    if (line->size() < max) line->append(begin, std::min(data, max - line->size()));
    if (end != nullptr) {
      at_end_ = true;
      return 0;
    }
    if (cr != nullptr) {
      block_start_ += before_cr + 1;
      after_cr_ = true;
      return 0;
    }
    block_start_ = block_end_;
    if (line->size() >= max) {
      if (int error = SkipHole()) return error;
      if (at_end_) return 0;
    }
  }
}

int DosTextFile::Create(const BoardDirectory& directory, std::string_view name) {
  Discard();
  files_ = &directory.files();
  int error = 0;
  target_ = directory.Resolve(name, &error);
  if (error != 0) return DosErrorFromErrno(error);
  if (!directory.Contains(target_)) return kDosAccessDenied;
  if (IsSpecialFile(*files_, directory.handle(), target_) ||
      IsReadOnly(*files_, directory.handle(), target_))
    return kDosAccessDenied;
  if (int opened = out_.Open(directory, target_)) {
    if (!out_.taken().empty()) EndForTakenNames(directory, taken_name::kNew, out_.taken());
    return DosErrorFromErrno(opened);
  }
  return 0;
}

int DosTextFile::Write(std::string_view bytes) {
  if (!out_.is_open()) return kDosAccessDenied;
  pending_.append(bytes);
  return 0;
}

int DosTextFile::WriteLine(std::string_view bytes) {
  if (int error = Write(bytes)) return error;
  return Write("\r\n");
}

int DosTextFile::Stage() {
  if (!out_.is_open()) return 0;
  if (int error = out_.Write(pending_)) return DosErrorFromErrno(error);
  pending_.clear();
  // Checked again because the target may have become read-only since Create.
  if (!out_.replaced() && IsReadOnly(*files_, out_.directory(), target_)) return kDosAccessDenied;
  return 0;
}

int DosTextFile::Flush() {
  if (!out_.is_open()) return 0;
  if (int error = Stage()) return error;
  return DosErrorFromErrno(out_.Commit());
}

int DosTextFile::Close() {
  if (!is_open()) return 0;
  // A failed flush does not stop the closing; the first error is the one returned.
  int error = Flush();
  if (int closed = in_.Close(); closed != 0 && error == 0) error = DosErrorFromErrno(closed);
  if (int closed = out_.Close(); closed != 0 && error == 0) error = DosErrorFromErrno(closed);
  Discard();
  return error;
}

}  // namespace kesmor
