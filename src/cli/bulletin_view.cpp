// The bulletin filter, byte by byte and in runs of plain text, and `kesmor show` on it.
#include "cli/bulletin_view.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "base/board_names.h"
#include "base/printable_name.h"
#include "base/program_end.h"
#include "board/bulletin_table.h"
#include "cli/board_open.h"
#include "cli/subcommand_output.h"
#include "store/dos_text_file.h"

namespace kesmor {
namespace {

constexpr uint8_t kBackspace = 8;
constexpr uint8_t kTab = 9;
constexpr uint8_t kLineFeed = 10;
constexpr uint8_t kBell = 7;
constexpr uint8_t kFormFeed = 12;
constexpr uint8_t kCarriageReturn = 13;
constexpr uint8_t kCancel = 24;
constexpr uint8_t kEndOfData = 26;
constexpr uint8_t kEscape = 27;
constexpr std::size_t kMaxParameters = 32;  // as BulletinFilter::kMostHeld allows
constexpr std::size_t kReadPiece = std::size_t{64} << 10;
constexpr std::string_view kClearScreen = "\x1b[2J\x1b[H";
constexpr std::string_view kResetAttributes = "\x1b[0m";
constexpr std::string_view kLineEnd = "\r\n";

bool IsIntermediate(uint8_t byte) { return byte >= 0x20 && byte <= 0x2F; }
// This is the range for a plain ESC sequence. After ESC [ the bytes 0x30 to 0x3F are parameters,
// so the CSI state tests for finals from 0x40 itself.
bool IsFinal(uint8_t byte) { return byte >= 0x30 && byte <= 0x7E; }

void Put(std::string_view bytes, char** to) {
  std::memcpy(*to, bytes.data(), bytes.size());
  *to += bytes.size();
}

void Put(char byte, char** to) { *(*to)++ = byte; }

// True when each of the eight bytes is printable ASCII (20h to 7Eh).
bool AllPrintableAscii(const uint8_t* at) {
  constexpr uint64_t kOnes = 0x0101010101010101;
  constexpr uint64_t kHighBits = 0x8080808080808080;
  uint64_t eight = 0;
  std::memcpy(&eight, at, sizeof eight);
  // A byte below 20h borrows into its high bit; one from 7Fh on has it set once 1 is added (no
  // carry leaves a byte below 7Fh).
  const uint64_t below = (eight - 0x20 * kOnes) & ~eight;
  const uint64_t above = (eight + kOnes) | eight;
  return ((below | above) & kHighBits) == 0;
}

int Fail(const SubcommandContext& context, int status, const std::string& line) {
  Say(context, line);
  return status;
}

}  // namespace

BulletinFilter::BulletinFilter(Charset charset) {
  static_assert(kMostPerByte >= kClearScreen.size() && kMostPerByte >= kGlyphRoom &&
                kMostHeld >= 2 + kMaxParameters);
  std::string glyph;
  ascii_as_is_ = true;
  for (int byte = 0; byte < 256; ++byte) {
    glyph.clear();
    switch (byte) {
      case kEndOfData:
      case kEscape:
      case kFormFeed:
        lengths_[byte] = kTaken;
        continue;
      case kBell:
        break;
      case kBackspace:
      case kTab:
      case kLineFeed:
      case kCarriageReturn:
        glyph.push_back(static_cast<char>(byte));
        break;
      default:
        AppendGlyph(static_cast<uint8_t>(byte), charset, &glyph);
    }
    // A glyph is one character in a charset of at most four bytes a character.
    glyph.resize(std::min(glyph.size(), kGlyphRoom));
    std::copy(glyph.begin(), glyph.end(), glyphs_[byte].begin());
    lengths_[byte] = static_cast<uint8_t>(glyph.size());
    if (byte >= 0x20 && byte < 0x7F) {
      ascii_as_is_ = ascii_as_is_ && glyph.size() == 1 && glyph[0] == static_cast<char>(byte);
    }
  }
}

// parameters_ can hold any byte from 0x30 to 0x3F, so private marks such as '?' are caught by the
// loop: "?25" fails, "2;5" goes on to the final.
bool BulletinFilter::CsiPasses(uint8_t final) const {
  if (csi_refused_) return false;
  for (char c : parameters_) {
    if (c != ';' && (c < '0' || c > '9')) return false;
  }
  switch (final) {
    case 'm':
    case 'A':
    case 'B':
    case 'C':
    case 'D':
    case 'H':
    case 'f':
      return true;
    case 'J':
    case 'K':
      // The parameter is compared as text, so "3", "02" and "0;1" are refused along with anything
      // else not listed.
      return parameters_.empty() || parameters_ == "0" || parameters_ == "1" || parameters_ == "2";
    case 's':
    case 'u':
      return parameters_.empty();
    default:
      return false;
  }
}

bool BulletinFilter::Take(uint8_t byte, char** to) {
  switch (state_) {
    case State::kEnded:
      return true;
    case State::kText:
      switch (byte) {
        case kEndOfData:
          state_ = State::kEnded;
          break;
        case kEscape:
          state_ = State::kEscape;
          break;
        case kBell:
          break;
        case kFormFeed:
          Put(kClearScreen, to);
          at_line_start_ = true;
          break;
        case kBackspace:
        case kTab:
        case kLineFeed:
        case kCarriageReturn:
          Put(static_cast<char>(byte), to);
          at_line_start_ = byte == kLineFeed;
          break;
        default:
          Put(std::string_view(glyphs_[byte].data(), lengths_[byte]), to);
          at_line_start_ = false;
      }
      return true;
    case State::kEscape:
      if (byte == '[') {
        state_ = State::kCsi;
        parameters_.clear();
        csi_refused_ = false;
      } else if (byte == ']' || byte == 'P' || byte == 'X' || byte == '^' || byte == '_') {
        state_ = State::kString;
      } else if (IsIntermediate(byte)) {
        state_ = State::kEscapeIntermediate;
      } else if (IsFinal(byte)) {
        state_ = State::kText;
      } else if (byte != kEscape) {
        state_ = State::kText;
        return false;
      }
      return true;
    case State::kEscapeIntermediate:
      if (IsIntermediate(byte)) return true;
      state_ = State::kText;
      return IsFinal(byte);
    case State::kCsi:
      if (byte >= 0x30 && byte <= 0x3F) {
        if (parameters_.size() < kMaxParameters) {
          parameters_.push_back(static_cast<char>(byte));
        } else {
          csi_refused_ = true;
        }
      } else if (IsIntermediate(byte)) {
        csi_refused_ = true;
      } else if (byte >= 0x40 && byte <= 0x7E) {
        if (CsiPasses(byte)) {
          Put("\x1b[", to);
          Put(parameters_, to);
          Put(static_cast<char>(byte), to);
          if (byte != 'm') at_line_start_ = false;
        }
        state_ = State::kText;
      } else {
        state_ = State::kText;
        return false;
      }
      return true;
    case State::kString:
      if (byte == kEscape) {
        state_ = State::kStringEscape;
      } else if (byte == kBell || byte == kCancel) {
        state_ = State::kText;
      } else if (byte == kEndOfData) {
        state_ = State::kText;
        return false;
      }
      return true;
    case State::kStringEscape:
      // ESC \ is the string's terminator; an ESC before anything else ends the string and starts
      // a sequence of its own, as terminals take it.
      state_ = State::kEscape;
      if (byte == '\\') {
        state_ = State::kText;
        return true;
      }
      return false;
  }
  return true;
}

const uint8_t* BulletinFilter::TakeText(const uint8_t* at, const uint8_t* end, char** to) {
  const uint8_t* const first = at;
  char* put = *to;
  while (at != end) {
    if (ascii_as_is_ && end - at >= 8 && AllPrintableAscii(at)) {
      std::memcpy(put, at, 8);
      put += 8;
      at += 8;
      continue;
    }
    // The next eight bytes one by one, before eight are looked at together again. Each glyph is
    // copied whole, kGlyphRoom bytes, and only its own kept.
    const uint8_t* const group = end - at > 8 ? at + 8 : end;
    for (; at != group && lengths_[*at] != kTaken; ++at) {
      std::memcpy(put, glyphs_[*at].data(), kGlyphRoom);
      put += lengths_[*at];
    }
    if (at != group) break;
  }
  *to = put;
  // The cursor is at a line start after a line feed, and BEL leaves it where it was.
  for (const uint8_t* last = at; last != first;) {
    if (*--last != kBell) {
      at_line_start_ = *last == kLineFeed;
      break;
    }
  }
  return at;
}

char* BulletinFilter::Feed(std::string_view bytes, char* to) {
  const auto* at = reinterpret_cast<const uint8_t*>(bytes.data());
  const uint8_t* const end = at + bytes.size();
  while (at != end && state_ != State::kEnded) {
    if (state_ == State::kText && lengths_[*at] != kTaken) {
      at = TakeText(at, end, &to);
    } else {
      while (!Take(*at, &to)) {
      }
      ++at;
    }
  }
  return to;
}

void BulletinFilter::Feed(std::string_view bytes, std::string* out) {
  const std::size_t start = out->size();
  out->resize(start + Room(bytes.size()));
  char* const end = Feed(bytes, out->data() + start);
  out->resize(static_cast<std::size_t>(end - out->data()));
}

std::string FilterBulletin(std::string_view bytes, Charset charset) {
  BulletinFilter filter(charset);
  std::string shown;
  filter.Feed(bytes, &shown);
  return shown;
}

namespace {

// How the slot's file was opened: `fd` open on it, or the status and line of the failure; `changed`
// when the name held another file at the open than at the look (or none), and the look is to be
// made again.
struct Opened {
  int fd = -1;
  int status = 0;
  std::string line;
  std::string shown_name;
  bool changed = false;
  bool missing = false;  // no file under the name
};

// How many times show looks the name up when it changes between the look and the open.
constexpr int kLooks = 5;

Opened Failure(int status, std::string line) {
  Opened opened;
  opened.status = status;
  opened.line = std::move(line);
  return opened;
}

Opened Missing(const std::string& number, const std::string& board_name) {
  Opened opened = Failure(exit_status::kNoSource, "slot " + number + " has no " + board_name);
  opened.missing = true;
  return opened;
}

// Looks the board name up and opens what it names. `last`: a name that changes is refused, not
// looked at again.
Opened OpenBulletin(const BoardDirectory& board, const std::string& number,
                    const std::string& board_name, bool last) {
  FileSystem& files = board.files();
  std::filesystem::path path = board_name;
  FileStatus entry;
  int error = files.StatEntry(board.handle(), path, &entry);
  if (error == ENOENT) {
    // Not there in upper case: the name as the board resolves it, from one listing.
    BoardScan scan;
    if ((error = scan.Read(board)) == 0) {
      const std::string found = scan.Resolve(board_name);
      if (found.empty()) return Missing(number, board_name);
      path = found;
      error = files.StatEntry(board.handle(), path, &entry);
    }
  }
  const std::string shown_name = PrintableName(path.filename().string());
  if (error == ENOENT) return Missing(number, board_name);
  if (error != 0) {
    return Failure(DosErrorFromErrno(error),
                   "cannot look at " + shown_name + ": " + std::strerror(error));
  }
  bool follow = false;
  if (entry.link()) {
    if (board.MayFollow(path, entry) != 0) {
      return Failure(exit_status::kRefused, shown_name +
                                                " is a symlink made by another user (uid " +
                                                std::to_string(entry.owner) + "): not followed");
    }
    if (files.StatTarget(board.handle(), path, &entry) != 0) {
      return Failure(exit_status::kNoSource, shown_name + " is a symlink that leads nowhere");
    }
    follow = true;
  }
  if (!entry.regular()) {
    return Failure(exit_status::kRefused,
                   shown_name + " is a " + std::string(EntryKind(entry)) + ", not a regular file");
  }
  Opened changed = Failure(exit_status::kRefused, shown_name + " changed while it was opened");
  changed.changed = !last;
  int fd = -1;
  if ((error = files.OpenRead(board.handle(), path, follow, &fd)) != 0) {
    // Gone, or a symlink now, since the look.
    if (!last && (error == ENOENT || (error == ELOOP && !follow))) return changed;
    return Failure(DosErrorFromErrno(error),
                   "cannot open " + shown_name + ": " + std::strerror(error));
  }
  // The file opened must be the one looked at: a name swapped in between (for a link of another
  // user's, say) is looked at again, and refused when it keeps changing.
  FileStatus status;
  if (files.StatOpen(fd, &status) != 0 || !status.regular() || !status.SameFileAs(entry)) {
    files.Close(fd);
    return changed;
  }
  Opened opened;
  opened.fd = fd;
  opened.shown_name = shown_name;
  return opened;
}

int Show(const SubcommandContext& context, int n, bool ansi, bool raw, Charset charset) {
  if (n < 1 || n > kSlotCount) {
    return Fail(context, exit_status::kUsage,
                "no slot " + std::to_string(n) + ": slots are numbered 1 to 20");
  }
  if (raw && ::isatty(::fileno(context.out))) {
    return Fail(context, exit_status::kUsage,
                "--raw writes the bytes as stored, which could act on the terminal: send it to a "
                "file or a pipe");
  }
  BoardDirectory board;
  if (int status = OpenBoard(context, &board)) return status;
  const BulletinTable table = ReadBulletinTable(board);
  const std::string number = std::to_string(n);
  if (table.IsFree(n)) return Fail(context, exit_status::kRefused, "slot " + number + " is free");

  const std::string board_name =
      BulletinFileName(n, ansi ? BulletinKind::kAnsi : BulletinKind::kPlain);
  // A command running meanwhile may rename a new file over the name, or remove it, between the
  // look and the open: the name is then looked up again. What is read is one file, opened once:
  // the old or the new, whole.
  Opened opened;
  for (int look = 1; look <= kLooks; ++look) {
    opened = OpenBulletin(board, number, board_name, look == kLooks);
    if (!opened.changed) break;
  }
  if (opened.missing) {
    // A slot freed since the table was read (a delete, a move away) is told as the board is now.
    if (ReadBulletinTable(board).IsFree(n)) {
      return Fail(context, exit_status::kRefused, "slot " + number + " is free");
    }
  }
  if (opened.fd < 0) return Fail(context, opened.status, opened.line);
  FileSystem& files = board.files();
  const int fd = opened.fd;
  const std::string& shown_name = opened.shown_name;
  // Only the filtered bulletin can reach a terminal (--raw is refused there above).
  const bool to_terminal = ::isatty(::fileno(context.out)) == 1;
  BulletinFilter filter(charset);
  std::string buffer(kReadPiece, '\0');
  // Never filled beforehand: Feed writes what it shows of a piece from its start.
  const auto shown = std::make_unique_for_overwrite<char[]>(BulletinFilter::Room(kReadPiece));
  int read_error = 0;
  int write_error = 0;
  while (!filter.ended()) {
    std::size_t got = 0;
    if ((read_error = files.Read(fd, buffer.data(), buffer.size(), &got)) != 0 || got == 0) break;
    const std::string_view piece(buffer.data(), got);
    std::string_view bytes = piece;
    if (!raw) {
      const char* const end = filter.Feed(piece, shown.get());
      bytes = std::string_view(shown.get(), static_cast<std::size_t>(end - shown.get()));
    }
    errno = 0;
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), context.out) != bytes.size()) {
      write_error = errno != 0 ? errno : EIO;
      break;
    }
  }
  files.Close(fd);
  if (to_terminal && write_error == 0) {
    // The terminal as the shell expects it back, whatever the bulletin left set.
    std::string ending(kResetAttributes);
    if (!filter.at_line_start()) ending.append(kLineEnd);
    write_error = WriteAll(context.out, ending);
  }
  if (read_error != 0) {
    return Fail(context, DosErrorFromErrno(read_error),
                "cannot read " + shown_name + ": " + std::strerror(read_error));
  }
  if (write_error == 0) write_error = WriteAll(context.out, "");
  if (write_error != 0) {
    return Fail(context, DosErrorFromErrno(write_error),
                std::string("cannot write the bulletin: ") + std::strerror(write_error));
  }
  return exit_status::kOk;
}

}  // namespace

// Arguments are passed on unchecked; Show itself refuses a slot number out of range.
int ShowBulletin(const SubcommandContext& context, int n, bool ansi, bool raw, Charset charset) {
  return RunGuarded(context, [&] { return Show(context, n, ansi, raw, charset); });
}

int ShowBulletin(const SubcommandContext& context, int n, bool ansi, bool raw) {
  return ShowBulletin(context, n, ansi, raw, LocaleCharset());
}

}  // namespace kesmor
