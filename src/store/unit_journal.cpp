// The unit's journal file: its header, its checksummed lines, and their reading.
#include "store/unit_journal.h"

#include <sys/random.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>

#include "store/hidden_names.h"

namespace kesmor {
namespace {

// The first line of every journal starts so; the random number follows in 16 hex digits.
constexpr std::string_view kHeaderStart = "KESMOR UNIT 2 ";
// Also the width of the checksum that ends each record line, since Number64 and ParseNumber64
// serve both.
constexpr std::size_t kNonceDigits = 16;
// 14 + 16 + 1 = 31 bytes, the last one for the line end. ParseJournal relies on this fixed length
// to tell a whole header from a part of one.
constexpr std::size_t kHeaderSize = kHeaderStart.size() + kNonceDigits + 1;

// Capitals only, matching HexDigit, which refuses 'a' to 'f'.
constexpr char kDigits[] = "0123456789ABCDEF";

// Names are written in hexadecimal, so that any byte of a name survives the line format.
std::string Hex(std::string_view text) {
  std::string hex;
  for (char c : text) {
    // A plain char may be negative from 0x80 up, and the shift would then give an index outside
    // the table. 'A' (0x41) gives "41".
    const auto byte = static_cast<unsigned char>(c);
    hex.push_back(kDigits[byte >> 4]);
    hex.push_back(kDigits[byte & 0x0F]);
  }
  return hex;
}

// The digit's value from 0 to 15, or -1 for any other character, small letters included.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The bytes of a hexadecimal text (at least one byte).
std::optional<std::string> BytesOfHex(std::string_view hex) {
  // Two digits make one byte, so an odd length can't be whole. Empty is refused because TextHex
  // writes "-" for an empty text.
  if (hex.empty() || hex.size() % 2 != 0) return std::nullopt;
  std::string text;
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    const int high = HexDigit(hex[i]);
    const int low = HexDigit(hex[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    text.push_back(static_cast<char>(high * 16 + low));
  }
  return text;
}

// A name of a directory entry, in hexadecimal.
std::optional<std::string> FromHex(std::string_view hex) {
  std::optional<std::string> text = BytesOfHex(hex);
  // A decoded name has to stay a plain entry of its directory: a slash, "." or ".." would lead
  // elsewhere, so the record holding it is refused.
  if (!text || text->find('/') != std::string::npos || *text == "." || *text == "..") {
    return std::nullopt;
  }
  return text;
}

// Free text (a command as it was given) in hexadecimal; "-" for none.
std::string TextHex(std::string_view text) { return text.empty() ? "-" : Hex(text); }

std::optional<std::string> TextFromHex(std::string_view hex) {
  // "-" is no hex digit, so it can't be mistaken for an encoded text.
  if (hex == "-") return std::string();
  return BytesOfHex(hex);
}

// Fills the digits from the right, four bits at a time, with zeros in front: 31 gives
// "000000000000001F".
std::string Number64(std::uint64_t value) {
  std::string text(kNonceDigits, '0');
  for (std::size_t i = kNonceDigits; i-- > 0; value >>= 4) text[i] = kDigits[value & 0x0F];
  return text;
}

// Takes exactly 16 digits, so the value can't overflow and a number cut short is refused instead
// of being read as a smaller one.
std::optional<std::uint64_t> ParseNumber64(std::string_view text) {
  if (text.size() != kNonceDigits) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    const int digit = HexDigit(c);
    if (digit < 0) return std::nullopt;
    value = value << 4 | static_cast<std::uint64_t>(digit);
  }
  return value;
}

// The whole text must be one number that fits the type: an empty text, an overflow or anything
// left over gives nullopt. The base may also be 8, as it is for modes: "644" gives 420, while "68"
// stops at the 8 and is refused.
template <class Number>
std::optional<Number> ParseDecimal(std::string_view text, int base) {
  Number value{};
  const char* end = text.data() + text.size();
  const auto [at, error] = std::from_chars(text.data(), end, value, base);
  if (text.empty() || error != std::errc() || at != end) return std::nullopt;
  return value;
}

// FNV-1a (64 bits) over the journal's random number, then the record's text.
std::uint64_t Checksum(std::uint64_t nonce, std::string_view text) {
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  auto add = [&hash](unsigned char byte) {
    hash ^= byte;
    hash *= 0x100000001b3ULL;
  };
  // The number goes in low byte first by shifting, so the sum doesn't depend on the machine's byte
  // order. With it included, a line carried over from another journal doesn't match here.
  for (int i = 0; i < 8; ++i) add(static_cast<unsigned char>(nonce >> (8 * i)));
  for (char c : text) add(static_cast<unsigned char>(c));
  return hash;
}

std::uint64_t NewNonce() {
  std::uint64_t nonce = 0;
  if (::getrandom(&nonce, sizeof nonce, 0) == static_cast<ssize_t>(sizeof nonce)) return nonce;
  // No random source yet: the number only has to differ from other journals', not be secret.
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return (static_cast<std::uint64_t>(now.tv_sec) << 32) ^ static_cast<std::uint64_t>(now.tv_nsec) ^
         (static_cast<std::uint64_t>(::getpid()) << 48);
}

// Splits at every single space. Two spaces in a row give an empty field, and an empty line gives
// one empty field, so the result has at least one element and ParseRecord may look at fields[0]
// unchecked.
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

std::string RecordText(const JournalRecord& record) {
  switch (record.kind) {
    case JournalRecord::Kind::kKept:
    case JournalRecord::Kind::kKeptToReturn: {
      char mode[16];
      const auto end = std::to_chars(mode, mode + sizeof mode, record.mode, 8).ptr;
      return std::string(record.kind == JournalRecord::Kind::kKept ? "kept " : "aside ") +
             Hex(record.name) + " " + Hex(record.kept) + " " + std::to_string(record.owner) + " " +
             std::string(mode, end);
    }
    case JournalRecord::Kind::kNew:
      return "new " + Hex(record.name);
    case JournalRecord::Kind::kCommitted:
      return "committed";
    case JournalRecord::Kind::kEntry:
      return "entry " + std::to_string(record.number) + " " + std::to_string(record.time) + " " +
             std::to_string(record.owner) + " " + std::to_string(record.bytes) + " " +
             std::to_string(record.undoes) + " " + std::to_string(record.slots) + " " +
             TextHex(record.text) +
             (record.size != 0
                  ? " unkept " + std::to_string(record.size) + " " + std::to_string(record.bound)
                  : std::string());
    case JournalRecord::Kind::kLeft:
      if (record.absent) return "left " + Hex(record.name) + " none";
      return "left " + Hex(record.name) + " " + std::to_string(record.inode) + " " +
             std::to_string(record.size) + " " + std::to_string(record.modified_ns);
    case JournalRecord::Kind::kRestored: {
      char mode[16];
      const auto end = std::to_chars(mode, mode + sizeof mode, record.mode, 8).ptr;
      return "restored " + Hex(record.name) + " " + std::to_string(record.number) + " " +
             std::to_string(record.owner) + " " + std::string(mode, end);
    }
    case JournalRecord::Kind::kDrop:
      return "drop " + std::to_string(record.number);
    case JournalRecord::Kind::kGone:
      return "gone " + Hex(record.name);
  }
  return {};
}

std::optional<JournalRecord> ParseRecord(std::string_view text) {
  const std::vector<std::string_view> fields = Fields(text);
  if (fields[0] == "committed" && fields.size() == 1) {
    return JournalRecord{JournalRecord::Kind::kCommitted, "", ""};
  }
  if ((fields[0] == "new" || fields[0] == "gone") && fields.size() == 2) {
    std::optional<std::string> name = FromHex(fields[1]);
    if (!name) return std::nullopt;
    const auto kind = fields[0] == "new" ? JournalRecord::Kind::kNew : JournalRecord::Kind::kGone;
    return JournalRecord{kind, *name, ""};
  }
  const bool unkept = fields.size() == 11 && fields[8] == "unkept";
  if (fields[0] == "entry" && (fields.size() == 8 || unkept)) {
    JournalRecord record{JournalRecord::Kind::kEntry, "", ""};
    std::optional<std::uint64_t> number = ParseDecimal<std::uint64_t>(fields[1], 10);
    std::optional<std::int64_t> time = ParseDecimal<std::int64_t>(fields[2], 10);
    std::optional<uid_t> user = ParseDecimal<uid_t>(fields[3], 10);
    std::optional<std::uint64_t> bytes = ParseDecimal<std::uint64_t>(fields[4], 10);
    std::optional<std::uint64_t> undoes = ParseDecimal<std::uint64_t>(fields[5], 10);
    std::optional<std::uint32_t> slots = ParseDecimal<std::uint32_t>(fields[6], 10);
    std::optional<std::string> what = TextFromHex(fields[7]);
    if (!number || !time || !user || !bytes || !undoes || !slots || !what) return std::nullopt;
    record.number = *number;
    record.time = *time;
    record.owner = *user;
    record.bytes = *bytes;
    record.undoes = *undoes;
    record.slots = *slots;
    record.text = std::move(*what);
    if (unkept) {
      std::optional<std::uint64_t> size = ParseDecimal<std::uint64_t>(fields[9], 10);
      std::optional<std::uint64_t> bound = ParseDecimal<std::uint64_t>(fields[10], 10);
      // A marker keeps nothing, and what it did not keep was more than the bound.
      if (!size || !bound || *size <= *bound || record.bytes != 0) return std::nullopt;
      record.size = *size;
      record.bound = *bound;
    }
    return record;
  }
  if (fields[0] == "left" && (fields.size() == 3 || fields.size() == 5)) {
    JournalRecord record{JournalRecord::Kind::kLeft, "", ""};
    std::optional<std::string> name = FromHex(fields[1]);
    if (!name) return std::nullopt;
    record.name = std::move(*name);
    if (fields.size() == 3) {
      if (fields[2] != "none") return std::nullopt;
      record.absent = true;
      return record;
    }
    std::optional<std::uint64_t> inode = ParseDecimal<std::uint64_t>(fields[2], 10);
    std::optional<std::uint64_t> size = ParseDecimal<std::uint64_t>(fields[3], 10);
    std::optional<std::int64_t> modified = ParseDecimal<std::int64_t>(fields[4], 10);
    if (!inode || !size || !modified) return std::nullopt;
    record.inode = *inode;
    record.size = *size;
    record.modified_ns = *modified;
    return record;
  }
  if (fields[0] == "restored" && fields.size() == 5) {
    std::optional<std::string> name = FromHex(fields[1]);
    std::optional<std::uint64_t> number = ParseDecimal<std::uint64_t>(fields[2], 10);
    std::optional<uid_t> owner = ParseDecimal<uid_t>(fields[3], 10);
    std::optional<mode_t> mode = ParseDecimal<mode_t>(fields[4], 8);
    if (!name || !number || !owner || !mode) return std::nullopt;
    JournalRecord record{JournalRecord::Kind::kRestored, *name, ""};
    record.number = *number;
    record.owner = *owner;
    record.mode = *mode;
    return record;
  }
  if (fields[0] == "drop" && fields.size() == 2) {
    std::optional<std::uint64_t> number = ParseDecimal<std::uint64_t>(fields[1], 10);
    if (!number) return std::nullopt;
    JournalRecord record{JournalRecord::Kind::kDrop, "", ""};
    record.number = *number;
    return record;
  }
  if ((fields[0] == "kept" || fields[0] == "aside") && fields.size() == 5) {
    std::optional<std::string> name = FromHex(fields[1]);
    std::optional<std::string> kept = FromHex(fields[2]);
    std::optional<uid_t> owner = ParseDecimal<uid_t>(fields[3], 10);
    std::optional<mode_t> mode = ParseDecimal<mode_t>(fields[4], 8);
    if (!name || !kept || !owner || !mode) return std::nullopt;
    const auto kind =
        fields[0] == "kept" ? JournalRecord::Kind::kKept : JournalRecord::Kind::kKeptToReturn;
    return JournalRecord{kind, *name, *kept, *owner, *mode};
  }
  return std::nullopt;
}

// A header written in part: its start, then hex digits, no line end yet.
bool IsPartOfHeader(std::string_view bytes) {
  if (bytes.size() >= kHeaderSize) return false;
  // Up to 14 bytes must be a beginning of the fixed text. An empty file passes too, as one made
  // but not yet written to.
  if (bytes.size() <= kHeaderStart.size()) return kHeaderStart.starts_with(bytes);
  if (!bytes.starts_with(kHeaderStart)) return false;
  for (char c : bytes.substr(kHeaderStart.size())) {
    if (HexDigit(c) < 0) return false;
  }
  return true;
}

}  // namespace

// Closes the file but leaves it on disk, so a journal not removed by then is there for the next
// start.
UnitJournal::~UnitJournal() { Abandon(); }

// Goes through the list form, so the broken_ check and the choice of the random number are in one
// place.
int UnitJournal::Append(const JournalRecord& record) {
  return Append(std::vector<JournalRecord>{record});
}

int UnitJournal::Append(const std::vector<JournalRecord>& records) {
  // After a failed append the file's end is unknown: nothing more may be added to it.
  if (broken_) return EIO;
  // Drawn before the lines are built, since their checksums need it. Once the file is open the
  // number stays, because the header already holds it.
  if (fd_ < 0 && nonce_ == 0) nonce_ = NewNonce();
  std::string bytes;
  for (const JournalRecord& record : records) bytes += JournalLine(record, nonce_);
  // The records go out in one write and one sync. A stop in the middle may still leave the first
  // of them whole, and ParseJournal gives those back.
  const int error = AppendLine(std::move(bytes));
  broken_ = error != 0;
  return error;
}

int UnitJournal::AppendLine(std::string bytes) {
  if (fd_ < 0) {
    for (unsigned n = 1; n <= kHiddenNameTries && fd_ < 0; ++n) {
      const std::filesystem::path path = HiddenPath(kJournalBase, HiddenKind::kJournal, n);
      int fd = -1;
      // Only its maker may write it, or on a board its operators share, they: a journal anyone
      // else could change is never played.
      const int error = board_.CreateExclusive(path, operators_.FileMode(0600), &fd);
      if (error == EEXIST) continue;
      if (error != 0) return error;
      fd_ = fd;
      path_ = path;
      if (int shared = operators_.Share(files_, fd)) return shared;
      // Taken of the file system itself, as the lock is no change to the board a test's twin
      // would see; a file system without locks never got this far: the board's lock needs them.
      PosixFiles().LockFile(fd, nullptr);
    }
    if (fd_ < 0) {
      taken_ = HiddenPath(kJournalBase, HiddenKind::kJournal, kHiddenNameTries);
      return EEXIST;
    }
    bytes.insert(0, JournalHeader(nonce_));
  }
  if (int error = files_.Write(fd_, bytes.data(), bytes.size())) return error;
  // The journal's own name lasts with this sync: the file systems a board lies on (ext4, XFS,
  // btrfs) make a new file's entry durable with the file, ahead of any later change to the
  // directory, on whose order every unit counts (a kept original's name before the rename over
  // it). No sync of the directory is needed for it.
  return files_.Sync(fd_);
}

int UnitJournal::Remove() {
  if (path_.empty()) return 0;
  if (fd_ >= 0) files_.Close(fd_);
  fd_ = -1;
  const int error = board_.Unlink(path_);
  if (error != 0 && error != ENOENT) return error;
  path_.clear();
  return 0;
}

// Forgets the journal without deleting it, unlike Remove.
void UnitJournal::Abandon() {
  if (fd_ >= 0) files_.Close(fd_);
  fd_ = -1;
  path_.clear();
}

std::string JournalHeader(std::uint64_t nonce) {
  return std::string(kHeaderStart) + Number64(nonce) + "\n";
}

// The checksum covers the text without the space before it: for "drop 7" the line is "drop 7 ", 16
// digits and a line end.
std::string JournalLine(const JournalRecord& record, std::uint64_t nonce) {
  const std::string text = RecordText(record);
  return text + " " + Number64(Checksum(nonce, text)) + "\n";
}

// Gives the records in the order written, an empty list when nothing whole was recorded, and
// nullopt when the bytes are no journal or are damaged before the end. Callers must keep the last
// two apart: an empty list means nothing was announced, nullopt that what was announced can't be
// known.
std::optional<std::vector<JournalRecord>> ParseJournal(std::string_view bytes) {
  const std::size_t header_end = bytes.find('\n');
  // Made but never written in whole: nothing was changed yet.
  if (header_end == std::string_view::npos && IsPartOfHeader(bytes)) {
    return std::vector<JournalRecord>{};
  }
  // Without a line end, npos + 1 wraps to 0 and so fails the size test as well.
  if (header_end + 1 != kHeaderSize || !bytes.starts_with(kHeaderStart)) return std::nullopt;
  const std::optional<std::uint64_t> nonce =
      ParseNumber64(bytes.substr(kHeaderStart.size(), kNonceDigits));
  if (!nonce) return std::nullopt;
  bytes.remove_prefix(kHeaderSize);

  std::vector<JournalRecord> records;
  for (;;) {
    const std::size_t end = bytes.find('\n');
    if (end == std::string_view::npos) return records;  // empty, or a torn last line
    const std::string_view line = bytes.substr(0, end);
    bytes.remove_prefix(end + 1);
    // Looks for another line end, not for more bytes: a whole line followed only by an unfinished
    // piece still counts as the last.
    const bool last = bytes.find('\n') == std::string_view::npos;
    // The record's text has spaces of its own, so the checksum is split off at the last one.
    const std::size_t space = line.rfind(' ');
    const std::optional<std::uint64_t> sum =
        space == std::string_view::npos ? std::nullopt : ParseNumber64(line.substr(space + 1));
    if (!sum || *sum != Checksum(*nonce, line.substr(0, space))) {
      // Only the last line can have been torn by a stop in the middle of its append.
      if (last) return records;
      return std::nullopt;
    }
    std::optional<JournalRecord> record = ParseRecord(line.substr(0, space));
    // The checksum matched, so the line was written whole; one that can't be understood is refused
    // even at the end, not taken as torn.
    if (!record) return std::nullopt;
    records.push_back(std::move(*record));
  }
}

// Gives 0 or an errno value; after an error the bytes may be incomplete and aren't to be used.
// Anything but a regular file gives EACCES, one above kMaxJournalSize gives EFBIG.
int ReadJournal(FileSystem& files, int at, const std::filesystem::path& path, FileStatus* status,
                std::string* bytes) {
  bytes->clear();
  int fd = -1;
  if (int error = files.OpenRead(at, path, false, &fd)) return error;
  // Asked of the open file, not of the path, so the type and size belong to the very file that is
  // read.
  int error = files.StatOpen(fd, status);
  if (error == 0 && !status->regular()) error = EACCES;
  if (error == 0 && status->size > kMaxJournalSize) error = EFBIG;
  char buffer[4096];
  // Read to the size the status gave; a journal is only ever appended to by its unit.
  while (error == 0 && bytes->size() < status->size) {
    std::size_t got = 0;
    error = files.Read(fd, buffer, sizeof buffer, &got);
    // An end of file before the stated size is no error: the shorter bytes are given, and
    // ParseJournal judges them.
    if (error != 0 || got == 0) break;
    // Grown since the status was taken: refused all the same.
    if (bytes->size() + got > kMaxJournalSize) error = EFBIG;
    if (error == 0) bytes->append(buffer, got);
  }
  // Reached from each outcome after the open, so the descriptor is not leaked when a check or a
  // read fails.
  files.Close(fd);
  return error;
}

}  // namespace kesmor
