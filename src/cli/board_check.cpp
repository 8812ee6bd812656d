#include "cli/board_check.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "base/board_names.h"
#include "base/printable_name.h"
#include "base/program_end.h"
#include "board/bulletin_table.h"
#include "board/configuration.h"
#include "cli/board_scan.h"
#include "cli/subcommand_output.h"
#include "store/board_lock.h"
#include "store/hidden_names.h"

namespace kesmor {
namespace {

constexpr std::size_t kLineBytes = kDescriptionLength + 2;
constexpr std::size_t kDataFileBytes = kSlotCount * kLineBytes;

// What is wrong first with KESMOR.DAT's bytes (at most its first 641), or nothing. `size` is the
// whole file's.
std::optional<std::string> DataFileFault(std::string_view bytes, std::uint64_t size) {
  std::size_t at = 0;
  for (int k = 1; k <= kSlotCount; ++k) {
    const std::string line = "line " + std::to_string(k);
    if (at >= bytes.size()) {
      return "it ends after " + std::to_string(k - 1) + " lines (" + std::to_string(size) +
             " bytes, not 640)";
    }
    const std::size_t end = bytes.find('\r', at);
    const std::string_view text =
        bytes.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
    if (text.find('\n') != std::string_view::npos) return line + " holds a line feed";
    if (text.find('\x1a') != std::string_view::npos) {
      return line + " holds an end-of-file byte (26)";
    }
    if (end == std::string_view::npos) {
      // No CR in the bytes read: the line runs past them, or the file ends in it.
      return line + (text.size() > kDescriptionLength ? " holds more than 30 characters"
                                                      : " does not end with CR LF");
    }
    if (text.size() != kDescriptionLength) {
      return line + " holds " + std::to_string(text.size()) + " characters, not 30";
    }
    if (end + 1 >= bytes.size() || bytes[end + 1] != '\n') {
      return line + " ends with CR without LF";
    }
    at = end + 2;
  }
  if (size > kDataFileBytes) {
    return std::to_string(size - kDataFileBytes) + " bytes follow line 20";
  }
  return std::nullopt;
}

// The first 641 bytes of a regular file, read without following a symlink; the errno value when
// it cannot be read.
int ReadStart(FileSystem& files, int at, const std::filesystem::path& path, std::string* bytes,
              std::uint64_t* size) {
  int fd = -1;
  if (int error = files.OpenRead(at, path, /*follow_links=*/false, &fd)) return error;
  FileStatus status;
  int error = files.StatOpen(fd, &status);
  if (error == 0 && !status.regular()) error = EISDIR;
  *size = status.size;
  bytes->assign(kDataFileBytes + 1, '\0');
  std::size_t filled = 0;
  while (error == 0 && filled < bytes->size()) {
    std::size_t got = 0;
    error = files.Read(fd, bytes->data() + filled, bytes->size() - filled, &got);
    if (got == 0) break;
    filled += got;
  }
  bytes->resize(filled);
  files.Close(fd);
  return error;
}

class Checker {
 public:
  Checker(const BoardDirectory& board, const BoardScan& scan) : board_(board), scan_(scan) {}

  std::vector<std::string> Run() {
    const bool has_configuration = Regular(kConfigurationFileName);
    const bool has_data_file = Regular(kDataFileName);
    bool ansi_files = false;
    if (has_configuration) {
      try {
        ansi_files = ReadConfiguration(board_).ansi_files;
      } catch (const ProgramEnd& end) {
        Report(std::string(kConfigurationFileName) + " cannot be read (error " +
               std::to_string(end.status) + ")");
      }
    }
    std::optional<BulletinTable> table;
    if (has_data_file) {
      CheckDataFileShape();
      try {
        table = ReadBulletinTable(board_);
      } catch (const ProgramEnd& end) {
        Report(std::string(kDataFileName) + " cannot be read (error " + std::to_string(end.status) +
               ")");
      }
    }
    for (const std::string& name : BoardNames()) CheckEntry(name);
    if (table) {
      for (int n = 1; n <= kSlotCount; ++n) CheckSlot(*table, n, ansi_files);
    }
    CheckHiddenFiles();
    CheckLockFile();
    return std::move(findings_);
  }

 private:
  void Report(std::string finding) { findings_.push_back(std::move(finding)); }

  // True when the board name resolves to a regular file; a missing KESMOR.CFG or KESMOR.DAT is
  // reported here, any other kind of entry by CheckEntry.
  bool Regular(const std::string& name) {
    const std::string entry = scan_.Resolve(name);
    FileStatus status;
    if (entry.empty() || board_.files().StatEntry(board_.handle(), entry, &status) != 0) {
      Report("no " + name);
      return false;
    }
    return status.regular();
  }

  void CheckDataFileShape() {
    const std::filesystem::path path = scan_.Resolve(kDataFileName);
    std::string bytes;
    std::uint64_t size = 0;
    // An unreadable file is reported by the table's reading.
    if (ReadStart(board_.files(), board_.handle(), path, &bytes, &size) != 0) return;
    if (std::optional<std::string> fault = DataFileFault(bytes, size)) {
      Report(std::string(kDataFileName) +
             " is not twenty lines of 30 characters, each ending CR LF: " + *fault);
    }
  }

  void CheckEntry(const std::string& name) {
    const std::vector<std::string>& spellings = scan_.Spellings(name);
    if (spellings.size() > 1) {
      std::string twins = "case twins:";
      for (const std::string& spelling : spellings) twins += " " + PrintableName(spelling) + ",";
      twins.pop_back();
      Report(twins);
    }
    const std::string entry = scan_.Resolve(name);
    FileStatus status;
    if (entry.empty() || board_.files().StatEntry(board_.handle(), entry, &status) != 0) return;
    if (!status.regular()) {
      const std::string_view kind = EntryKind(status);
      Report(PrintableName(entry) + " is a " + std::string(kind) + ", not a regular file");
    }
  }

  void CheckSlot(const BulletinTable& table, int n, bool ansi_files) {
    const std::string slot = "slot " + std::to_string(n);
    for (BulletinKind kind : {BulletinKind::kPlain, BulletinKind::kAnsi}) {
      const std::string name = BulletinFileName(n, kind);
      const std::string entry = scan_.Resolve(name);
      if (table.IsFree(n)) {
        if (!entry.empty()) Report(slot + ": free, but " + PrintableName(entry) + " is there");
      } else if (entry.empty() && (kind == BulletinKind::kPlain || ansi_files)) {
        std::string finding = slot;
        finding += ": in use, but there is no ";
        finding += name;
        Report(std::move(finding));
      }
    }
  }

  void CheckHiddenFiles() {
    std::vector<std::string> journals;
    std::vector<std::string> leftovers;
    for (const std::string& entry : scan_.entries()) {
      const std::optional<HiddenEntry> hidden = ParseHiddenName(entry);
      if (!hidden) continue;
      (hidden->kind == HiddenKind::kJournal ? journals : leftovers).push_back(entry);
    }
    std::sort(journals.begin(), journals.end());
    std::sort(leftovers.begin(), leftovers.end());
    for (const std::string& entry : journals) {
      Report("an unfinished unit's journal: " + PrintableName(entry));
    }
    for (const std::string& entry : leftovers) {
      Report("a file left by an unfinished unit: " + PrintableName(entry));
    }
  }

  // The lock file is the program's own, and no finding, while BoardLock would take it.
  void CheckLockFile() {
    FileStatus file;
    FileStatus board;
    if (board_.files().StatEntry(board_.handle(), kLockFileName, &file) != 0) return;
    if (board_.files().StatEntry(board_.handle(), "", &board) != 0) return;
    std::string why;
    switch (LockFileFaultOf(file, board, ::geteuid())) {
      case LockFileFault::kNone:
        return;
      case LockFileFault::kNotRegular:
        why = "it is a " + std::string(EntryKind(file));
        break;
      case LockFileFault::kLinks:
        why = "it has a second name (a hard link)";
        break;
      case LockFileFault::kOwner:
        why = "it belongs to user " + PrintableUserName(file.owner) +
              ", neither the board directory's owner nor the user running the check";
        break;
      case LockFileFault::kOpenToOthers:
        why = "users who may not write the board may open it";
        break;
    }
    Report(std::string(kLockFileName) + " is not the program's lock file: " + why);
  }

  const BoardDirectory& board_;
  const BoardScan& scan_;
  std::vector<std::string> findings_;
};

int Check(const SubcommandContext& context) {
  BoardDirectory board;
  if (int status = OpenBoard(context, &board)) return status;
  BoardScan scan;
  if (int status = ScanBoard(context, board, scan)) return status;
  std::string report;
  const std::vector<std::string> findings = Checker(board, scan).Run();
  for (const std::string& finding : findings) report += finding + "\n";
  if (int error = WriteAll(context.out, report)) {
    WriteAll(context.err,
             std::string("kesmor: cannot write the findings: ") + std::strerror(error) + "\n");
    return DosErrorFromErrno(error);
  }
  return findings.empty() ? exit_status::kOk : exit_status::kFindings;
}

}  // namespace

int CheckBoard(const SubcommandContext& context) {
  return RunGuarded(context, [&] { return Check(context); });
}

}  // namespace kesmor
