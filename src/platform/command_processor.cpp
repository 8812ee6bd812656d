#include "platform/command_processor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

namespace kesmor {
namespace {

// Names no board uses: DOS names never begin with a dot.
constexpr char kCopySuffix[] = ".kesmor-copy";
constexpr char kKeptInfix[] = ".kesmor-kept-";

bool Exists(const std::filesystem::path& path) {
  struct stat info;
  return ::lstat(path.c_str(), &info) == 0;
}

void SyncDirectory(const std::filesystem::path& directory) {
  int fd = ::open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

bool WriteAll(int fd, const char* bytes, std::size_t size) {
  while (size > 0) {
    ssize_t written = ::write(fd, bytes, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

// Appends the whole of `source` to `out`; false on any read or write error.
bool AppendFile(const std::filesystem::path& source, int out) {
  // Non-blocking, so that a named pipe given as a source cannot hold the program.
  int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (in < 0) return false;
  struct stat info;
  bool ok = ::fstat(in, &info) == 0 && S_ISREG(info.st_mode);
  char buffer[64 * 1024];
  while (ok) {
    ssize_t got = ::read(in, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      ok = got == 0;
      break;
    }
    ok = WriteAll(out, buffer, static_cast<std::size_t>(got));
  }
  ::close(in);
  return ok;
}

}  // namespace

CommandOutcome CommandProcessor::Run(const Command& command) {
  if (in_unit_ && failed_) return CommandOutcome::kSkipped;
  CommandOutcome outcome = Execute(command);
  if (outcome == CommandOutcome::kFailed && in_unit_) failed_ = true;
  if (observer_ != nullptr) observer_->CommandRun(command, outcome);
  return outcome;
}

CommandOutcome CommandProcessor::Execute(const Command& command) {
  switch (command.kind) {
    case Command::kCopy:
    case Command::kJoin:
      return Write(command.sources, command.target);
    case Command::kDelete:
      return Delete(command.target);
  }
  return CommandOutcome::kFailed;
}

CommandOutcome CommandProcessor::Write(const std::vector<std::string>& sources,
                                       std::string_view target_name) {
  // A source that is missing adds nothing, as the command processor's COPY skips it; with none
  // there is nothing to copy.
  std::vector<std::filesystem::path> present;
  for (const std::string& source : sources) {
    std::filesystem::path path = board_.Resolve(source);
    if (Exists(path)) present.push_back(path);
  }
  if (present.empty()) return CommandOutcome::kNoSource;
  for (const std::filesystem::path& source : present) {
    if (IsSpecialFile(source)) return CommandOutcome::kFailed;
  }

  const std::filesystem::path target = board_.Resolve(target_name);
  if (IsSpecialFile(target) || IsReadOnly(target)) return CommandOutcome::kFailed;

  const std::filesystem::path work =
      target.parent_path() / ("." + target.filename().string() + kCopySuffix);
  int out = ::open(work.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (out < 0) return CommandOutcome::kFailed;
  bool ok = true;
  for (const std::filesystem::path& source : present) {
    if (!ok) break;
    ok = AppendFile(source, out);
  }
  if (ok) KeepAttributesOf(target, out);
  if (ok) ok = ::fsync(out) == 0;
  if (::close(out) != 0) ok = false;
  // The sources are read whole before the target moves, so a copy of a file onto itself keeps it.
  if (ok) ok = Protect(target);
  if (ok) ok = std::rename(work.c_str(), target.c_str()) == 0;
  if (!ok) {
    ::unlink(work.c_str());
    return CommandOutcome::kFailed;
  }
  SyncDirectory(target.parent_path());
  return CommandOutcome::kDone;
}

CommandOutcome CommandProcessor::Delete(std::string_view name) {
  const std::filesystem::path path = board_.Resolve(name);
  if (!Exists(path)) return CommandOutcome::kNoSource;
  if (IsSpecialFile(path) || IsReadOnly(path)) return CommandOutcome::kFailed;
  if (in_unit_ && !Touches(path)) {
    // Keeping the original aside is the delete.
    if (!Protect(path)) return CommandOutcome::kFailed;
  } else if (::unlink(path.c_str()) != 0) {
    return CommandOutcome::kFailed;
  }
  SyncDirectory(path.parent_path());
  return CommandOutcome::kDone;
}

void CommandProcessor::BeginUnit() {
  in_unit_ = true;
  failed_ = false;
  touched_.clear();
  board_.ReleaseAll();
}

void CommandProcessor::KeepAside(std::string_view name) {
  if (!in_unit_) return;
  const std::filesystem::path path = board_.Resolve(name);
  if (IsSpecialFile(path) || (Exists(path) && IsReadOnly(path))) return;
  if (!Protect(path)) failed_ = true;
}

void CommandProcessor::SetAside(std::string_view name) {
  if (!in_unit_) return;
  const std::filesystem::path path = board_.Resolve(name);
  if (Touches(path) || IsSpecialFile(path) || (Exists(path) && IsReadOnly(path))) return;
  if (!Protect(path)) {
    failed_ = true;
    return;
  }
  touched_.back().put_back = true;
}

bool CommandProcessor::Touches(const std::filesystem::path& path) const {
  for (const Touched& touched : touched_) {
    if (touched.path == path) return true;
  }
  return false;
}

std::filesystem::path CommandProcessor::KeepName(const std::filesystem::path& path) {
  for (;;) {
    std::filesystem::path kept = path.parent_path() / ("." + path.filename().string() + kKeptInfix +
                                                       std::to_string(++kept_count_));
    if (!Exists(kept)) return kept;
  }
}

bool CommandProcessor::Protect(const std::filesystem::path& path) {
  if (!in_unit_ || Touches(path)) return true;
  Touched touched{path, std::nullopt};
  if (Exists(path)) {
    std::filesystem::path kept = KeepName(path);
    if (std::rename(path.c_str(), kept.c_str()) != 0) return false;
    touched.kept = kept;
  }
  touched_.push_back(std::move(touched));
  board_.Hold(path);
  return true;
}

void CommandProcessor::CommitUnit() noexcept {
  for (const Touched& touched : touched_) {
    if (!touched.kept) continue;
    if (touched.put_back) {
      std::rename(touched.kept->c_str(), touched.path.c_str());
    } else {
      ::unlink(touched.kept->c_str());
    }
  }
  for (const Touched& touched : touched_) SyncDirectory(touched.path.parent_path());
  touched_.clear();
  board_.ReleaseAll();
  in_unit_ = false;
  failed_ = false;
}

void CommandProcessor::RollBackUnit() noexcept {
  for (auto it = touched_.rbegin(); it != touched_.rend(); ++it) {
    ::unlink(it->path.c_str());
    if (it->kept) std::rename(it->kept->c_str(), it->path.c_str());
  }
  for (const Touched& touched : touched_) SyncDirectory(touched.path.parent_path());
  touched_.clear();
  board_.ReleaseAll();
  in_unit_ = false;
  failed_ = false;
}

}  // namespace kesmor
