// `kesmor list`'s listing: each slot's files found in one scan, and its fields.
#include "cli/board_listing.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "base/board_names.h"
#include "base/printable_name.h"
#include "base/program_end.h"
#include "board/bulletin_table.h"
#include "board/configuration.h"
#include "cli/board_open.h"
#include "cli/subcommand_output.h"

namespace kesmor {
namespace {

// A slot's file as the directory holds it.
struct ListedFile {
  // The entry's own spelling, which may differ in letter case from the board name looked for.
  std::string name;
  FileStatus status;
};

// Resolves the board name through the scan already read, then asks for the entry's status. A name
// the scan lacks and an entry whose status cannot be had both count as no file, so a file removed
// in between does not fail the listing.
std::optional<ListedFile> FindFile(const BoardDirectory& board, const BoardScan& scan,
                                   const std::string& board_name) {
  ListedFile file{scan.Resolve(board_name), {}};
  if (file.name.empty()) return std::nullopt;
  // Gone since the listing: not there.
  if (board.files().StatEntry(board.handle(), file.name, &file.status) != 0) return std::nullopt;
  return file;
}

// Only the three kinds whose names hold a space are changed, so a kind is always one word to a
// script; the rest pass through as EntryKind gives them.
std::string_view KindToken(const FileStatus& status) {
  const std::string_view kind = EntryKind(status);
  if (kind == "named pipe") return "fifo";
  if (kind == "character device") return "chardev";
  if (kind == "block device") return "blockdev";
  return kind;
}

// An empty regular file gives "0", which keeps it apart from "-", no file.
std::string PlainField(const std::optional<ListedFile>& file) {
  if (!file) return "-";
  if (file->status.regular()) return std::to_string(file->status.size);
  return std::string(KindToken(file->status));
}

// Size is given for regular files alone; for another kind the key is left out.
std::string JsonFile(const std::optional<ListedFile>& file) {
  if (!file) return "null";
  // Board names match an ASCII name but for letter case, so the entry's name is ASCII.
  std::string json = "{\"name\":" + JsonString(PrintableName(file->name, /*utf8=*/true)) +
                     ",\"type\":" + JsonString(KindToken(file->status));
  if (file->status.regular()) json += ",\"size\":" + std::to_string(file->status.size);
  return json + "}";
}

// Gives a view into the caller's text, which must outlive it: "NEWS  " becomes "NEWS", and text of
// nothing but spaces becomes empty.
std::string_view WithoutTrailingSpaces(std::string_view text) {
  const std::size_t end = text.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1);
}

int List(const SubcommandContext& context, bool json, Charset charset) {
  BoardDirectory board;
  if (int status = OpenBoard(context, &board)) return status;
  // Read for both forms though only the JSON shows ansi_files, so a configuration that cannot be
  // read ends the plain listing too.
  const Configuration config = ReadConfiguration(board);
  const BulletinTable table = ReadBulletinTable(board);
  BoardScan scan;
  // One scan serves every lookup below, two for each slot, so all names are matched against the
  // same listing.
  if (int status = ScanBoard(context, board, scan)) return status;

  std::string listing;
  if (json) {
    listing =
        std::string("{\"ansi_files\":") + (config.ansi_files ? "true" : "false") + ",\"slots\":[\n";
  }
  for (int n = 1; n <= kSlotCount; ++n) {
    const auto plain = FindFile(board, scan, BulletinFileName(n, BulletinKind::kPlain));
    // Looked up whatever ansi_files says, so files left from a time when the setting was on still
    // show.
    const auto ansi = FindFile(board, scan, BulletinFileName(n, BulletinKind::kAnsi));
    // Points into table, which therefore has to stay alive and unchanged through the loop.
    const std::string_view description = WithoutTrailingSpaces(table.slot(n));
    const std::string number = std::to_string(n);
    if (json) {
      // The JSON is UTF-8 whatever the locale; the charset argument touches the plain lines only.
      listing += "{\"slot\":" + number + ",\"free\":" + (table.IsFree(n) ? "true" : "false") +
                 ",\"description\":" + JsonString(ShownText(description, Charset::kUtf8)) +
                 ",\"plain\":" + JsonFile(plain) + ",\"ansi\":" + JsonFile(ansi) + "}" +
                 (n < kSlotCount ? ",\n" : "\n");
    } else {
      // The description comes last because it is the one field that may hold spaces.
      listing += number + "\t" + (table.IsFree(n) ? "free" : "used") + "\t" + PlainField(plain) +
                 "\t" + PlainField(ansi) + "\t" + ShownText(description, charset) + "\n";
    }
  }
  if (json) listing += "]}\n";
  // The first write to the output: each failure above returns or leaves the function before it, so
  // a reader gets no partial listing from them.
  if (int error = WriteAll(context.out, listing)) {
    WriteAll(context.err,
             std::string("kesmor: cannot write the listing: ") + std::strerror(error) + "\n");
    return DosErrorFromErrno(error);
  }
  return exit_status::kOk;
}

}  // namespace

int ListBoard(const SubcommandContext& context, bool json, Charset charset) {
  return RunGuarded(context, [&] { return List(context, json, charset); });
}

// Asks for the locale's charset at the call, so the caller must have set LC_CTYPE before.
int ListBoard(const SubcommandContext& context, bool json) {
  return ListBoard(context, json, LocaleCharset());
}

}  // namespace kesmor
