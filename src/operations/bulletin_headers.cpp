#include "operations/bulletin_headers.h"

#include <string>

#include "base/program_end.h"
#include "board/bulletin_file_name.h"
#include "operations/program.h"
#include "store/command_processor.h"
#include "store/commands.h"
#include "store/dos_text_file.h"

namespace kesmor {
namespace {

constexpr char kWorkFile[] = "TFILE";
constexpr char kHeaderFile[] = "HEADER";

std::string_view HeaderLine(BulletinKind kind) {
  return kind == BulletinKind::kPlain ? kPlainHeaderLine : kAnsiHeaderLine;
}

Redirect JoinRedirect(BulletinKind kind) {
  // The plain half's command line has no space before its redirection.
  return kind == BulletinKind::kPlain ? Redirect::kAttached : Redirect::kSpaced;
}

// The FailurePlace steps of the two halves: the ANSI half's have 0x10 in the low byte.
void PrependHeader(Program& program, int n, BulletinKind kind, std::string_view header_line) {
  const std::uint16_t half = kind == BulletinKind::kPlain ? 0x00 : 0x10;
  const std::string bulletin = BulletinFileName(n, kind);
  auto place = [half](uint16_t what, uint16_t index) {
    return FailurePlace{part::kHeaders, static_cast<uint16_t>(what | half | index)};
  };

  // A TFILE or HEADER left from before must not pass for the step's own; it returns after the
  // operation.
  program.commands.SetAside(kWorkFile);
  program.commands.SetAside(kHeaderFile);
  if (program.commands.Run(CopyCommand(bulletin, kWorkFile)) == CommandOutcome::kFailed) return;
  if (program.commands.unit_failed()) return;

  DosTextFile work;
  CheckIo(work.OpenRead(program.board, kWorkFile), place(step::kOpen, 1));
  DosTextFile header;
  CheckIo(header.Create(program.board, kHeaderFile), place(step::kCreate, 2));
  CheckIo(header.WriteLine(header_line), place(step::kWrite, 3));
  CheckIo(work.Close(), place(step::kClose, 4));
  CheckIo(header.Close(), place(step::kClose, 5));

  program.commands.Run(JoinCommand(kHeaderFile, kWorkFile, bulletin, JoinRedirect(kind)));

  CheckIo(DeleteDosFile(program.board, kWorkFile), place(step::kDelete, 6));
  CheckIo(DeleteDosFile(program.board, kHeaderFile), place(step::kDelete, 7));
}

}  // namespace

bool HeaderInOnePass(const Program& program, int n, std::string_view source) {
  for (const std::string& name :
       {BulletinFileName(n, BulletinKind::kPlain), BulletinFileName(n, BulletinKind::kAnsi),
        std::string(kWorkFile), std::string(kHeaderFile)}) {
    if (program.board.SameName(source, name) || program.board.SameFile(source, name)) return false;
  }
  // A work file left under its name is set aside and comes back: one that cannot be (read-only,
  // not a regular file) makes the header steps fail as they always have.
  return program.board.Replaceable(kWorkFile) && program.board.Replaceable(kHeaderFile);
}

bool CopyInBulletin(Program& program, int n, BulletinKind kind, std::string_view source,
                    bool header) {
  const Command copy = CopyCommand(source, BulletinFileName(n, kind));
  if (!header) {
    program.commands.Run(copy);
    return false;
  }
  const std::string prefix = std::string(HeaderLine(kind)) + "\r\n";
  return program.commands.RunCopyWithPrefix(copy, prefix) == CommandOutcome::kDone;
}

void FinishHeader(Program& program, int n, BulletinKind kind, bool written) {
  if (program.commands.unit_failed()) return;
  if (!written) {
    PrependHeader(program, n, kind, HeaderLine(kind));
    return;
  }
  const std::string bulletin = BulletinFileName(n, kind);
  program.commands.ReportDone(CopyCommand(bulletin, kWorkFile));
  program.commands.ReportDone(JoinCommand(kHeaderFile, kWorkFile, bulletin, JoinRedirect(kind)));
}

void PrependBulletinHeaders(Program& program, int n, HeaderSelection selection) {
  if (program.commands.unit_failed()) return;
  if (selection != HeaderSelection::kAnsiFileOnly) {
    PrependHeader(program, n, BulletinKind::kPlain, kPlainHeaderLine);
  }
  if (program.commands.unit_failed()) return;
  if (selection != HeaderSelection::kPlainFileOnly && program.config.ansi_files) {
    PrependHeader(program, n, BulletinKind::kAnsi, kAnsiHeaderLine);
  }
}

}  // namespace kesmor
