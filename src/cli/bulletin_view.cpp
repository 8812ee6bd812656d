#include "cli/bulletin_view.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/board_names.h"
#include "base/printable_name.h"
#include "base/program_end.h"
#include "board/bulletin_table.h"
#include "cli/board_scan.h"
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
constexpr std::size_t kMaxParameters = 32;
constexpr std::size_t kReadPiece = std::size_t{64} << 10;
constexpr std::string_view kClearScreen = "\x1b[2J\x1b[H";
constexpr std::string_view kResetAttributes = "\x1b[0m";
constexpr std::string_view kLineEnd = "\r\n";

bool IsIntermediate(uint8_t byte) { return byte >= 0x20 && byte <= 0x2F; }
bool IsFinal(uint8_t byte) { return byte >= 0x30 && byte <= 0x7E; }

int Fail(const SubcommandContext& context, int status, const std::string& line) {
  Say(context, line);
  return status;
}

}  // namespace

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
      return parameters_.empty() || parameters_ == "0" || parameters_ == "1" || parameters_ == "2";
    case 's':
    case 'u':
      return parameters_.empty();
    default:
      return false;
  }
}

bool BulletinFilter::Take(uint8_t byte, std::string* out) {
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
          out->append(kClearScreen);
          at_line_start_ = true;
          break;
        case kBackspace:
        case kTab:
        case kLineFeed:
        case kCarriageReturn:
          out->push_back(static_cast<char>(byte));
          at_line_start_ = byte == kLineFeed;
          break;
        default:
          AppendGlyph(byte, charset_, out);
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
          out->append("\x1b[");
          out->append(parameters_);
          out->push_back(static_cast<char>(byte));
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

void BulletinFilter::Feed(std::string_view bytes, std::string* out) {
  for (char c : bytes) {
    if (state_ == State::kEnded) return;
    while (!Take(static_cast<uint8_t>(c), out)) {
    }
  }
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
  std::string shown;
  int read_error = 0;
  int write_error = 0;
  while (!filter.ended()) {
    std::size_t got = 0;
    if ((read_error = files.Read(fd, buffer.data(), buffer.size(), &got)) != 0 || got == 0) break;
    const std::string_view piece(buffer.data(), got);
    shown.clear();
    if (raw) {
      shown.assign(piece);
    } else {
      filter.Feed(piece, &shown);
    }
    errno = 0;
    if (!shown.empty() && std::fwrite(shown.data(), 1, shown.size(), context.out) != shown.size()) {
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

int ShowBulletin(const SubcommandContext& context, int n, bool ansi, bool raw, Charset charset) {
  return RunGuarded(context, [&] { return Show(context, n, ansi, raw, charset); });
}

int ShowBulletin(const SubcommandContext& context, int n, bool ansi, bool raw) {
  return ShowBulletin(context, n, ansi, raw, LocaleCharset());
}

}  // namespace kesmor
