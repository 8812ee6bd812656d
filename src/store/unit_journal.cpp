#include "store/unit_journal.h"

#include <cerrno>

#include "store/hidden_names.h"

namespace kesmor {
namespace {

// The first line of every journal: a file under a journal's name without it is not one.
constexpr std::string_view kHeader = "KESMOR UNIT 1\n";
constexpr unsigned kMaxTries = 1000;

// Names are written in hexadecimal, so that any byte of a name survives the line format.
std::string Hex(std::string_view text) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string hex;
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    hex.push_back(kDigits[byte >> 4]);
    hex.push_back(kDigits[byte & 0x0F]);
  }
  return hex;
}

std::optional<std::string> FromHex(std::string_view hex) {
  if (hex.empty() || hex.size() % 2 != 0) return std::nullopt;
  auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string text;
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    const int high = digit(hex[i]);
    const int low = digit(hex[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    text.push_back(static_cast<char>(high * 16 + low));
  }
  if (text.find('/') != std::string::npos || text == "." || text == "..") return std::nullopt;
  return text;
}

std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t start = 0;
  for (;;) {
    const std::size_t space = line.find(' ', start);
    fields.push_back(line.substr(start, space - start));
    if (space == std::string_view::npos) return fields;
    start = space + 1;
  }
}

}  // namespace

UnitJournal::~UnitJournal() { Abandon(); }

int UnitJournal::Append(const JournalRecord& record) {
  // After a failed append the file's end is unknown: nothing more may be added to it.
  if (broken_) return EIO;
  const int error = AppendLine(JournalLine(record));
  broken_ = error != 0;
  return error;
}

int UnitJournal::Append(const std::vector<JournalRecord>& records) {
  if (broken_) return EIO;
  std::string bytes;
  for (const JournalRecord& record : records) bytes += JournalLine(record);
  const int error = AppendLine(std::move(bytes));
  broken_ = error != 0;
  return error;
}

int UnitJournal::AppendLine(std::string bytes) {
  if (fd_ < 0) {
    for (unsigned n = 1; n <= kMaxTries && fd_ < 0; ++n) {
      const std::filesystem::path path =
          HiddenPath(directory_ / kJournalBase, HiddenKind::kJournal, n);
      int fd = -1;
      const int error = files_.CreateExclusive(path, &fd);
      if (error == EEXIST) continue;
      if (error != 0) return error;
      fd_ = fd;
      path_ = path;
    }
    if (fd_ < 0) return EEXIST;
    bytes.insert(0, kHeader);
  }
  if (int error = files_.Write(fd_, bytes.data(), bytes.size())) return error;
  if (int error = files_.Sync(fd_)) return error;
  // The journal's own name must last before the first change it announces.
  if (bytes.starts_with(kHeader)) return files_.SyncDirectory(directory_);
  return 0;
}

int UnitJournal::Remove() {
  if (path_.empty()) return 0;
  if (fd_ >= 0) files_.Close(fd_);
  fd_ = -1;
  const int error = files_.Unlink(path_);
  if (error != 0 && error != ENOENT) return error;
  path_.clear();
  return 0;
}

void UnitJournal::Abandon() {
  if (fd_ >= 0) files_.Close(fd_);
  fd_ = -1;
  path_.clear();
}

std::string JournalLine(const JournalRecord& record) {
  switch (record.kind) {
    case JournalRecord::Kind::kKept:
      return "kept " + Hex(record.name) + " " + Hex(record.kept) + "\n";
    case JournalRecord::Kind::kSetAside:
      return "aside " + Hex(record.name) + " " + Hex(record.kept) + "\n";
    case JournalRecord::Kind::kNew:
      return "new " + Hex(record.name) + "\n";
    case JournalRecord::Kind::kCommitted:
      return "committed\n";
  }
  return {};
}

std::optional<std::vector<JournalRecord>> ParseJournal(std::string_view bytes) {
  // Made but never written in whole: nothing was changed yet.
  if (bytes.size() < kHeader.size() && kHeader.starts_with(bytes))
    return std::vector<JournalRecord>{};
  if (!bytes.starts_with(kHeader)) return std::nullopt;
  bytes.remove_prefix(kHeader.size());
  std::vector<JournalRecord> records;
  for (;;) {
    const std::size_t end = bytes.find('\n');
    if (end == std::string_view::npos) return records;  // empty, or a torn last line
    const std::vector<std::string_view> fields = Fields(bytes.substr(0, end));
    bytes.remove_prefix(end + 1);
    if (fields[0] == "committed" && fields.size() == 1) {
      records.push_back({JournalRecord::Kind::kCommitted, "", ""});
      continue;
    }
    if (fields[0] == "new" && fields.size() == 2) {
      std::optional<std::string> name = FromHex(fields[1]);
      if (!name) return std::nullopt;
      records.push_back({JournalRecord::Kind::kNew, *name, ""});
      continue;
    }
    if ((fields[0] == "kept" || fields[0] == "aside") && fields.size() == 3) {
      std::optional<std::string> name = FromHex(fields[1]);
      std::optional<std::string> kept = FromHex(fields[2]);
      if (!name || !kept) return std::nullopt;
      const auto kind =
          fields[0] == "kept" ? JournalRecord::Kind::kKept : JournalRecord::Kind::kSetAside;
      records.push_back({kind, *name, *kept});
      continue;
    }
    return std::nullopt;
  }
}

}  // namespace kesmor
