/*
 * Puts a header line in front of a slot's bulletin files, in one of two ways. Where
 * HeaderInOnePass allows it, CopyInBulletin writes the header together with the copied source, and
 * FinishHeader then only reports the commands that the longer way would have run. Otherwise
 * PrependHeader copies the bulletin to a work file, writes the header to a second one and joins
 * both back over the bulletin. The steps depend on the state of the session's command unit: once
 * it has failed, no further header is added.
 */
#include "session/bulletin_headers.h"

#include <string>

#include "base/board_names.h"
#include "base/program_end.h"
#include "session/board_session.h"
#include "store/command_processor.h"
#include "store/commands.h"
#include "store/dos_text_file.h"

namespace kesmor {
namespace {

constexpr const char* kWorkFile = kWorkFileName;
constexpr const char* kHeaderFile = kHeaderFileName;

std::string_view HeaderLine(BulletinKind kind) {
  return kind == BulletinKind::kPlain ? kPlainHeaderLine : kAnsiHeaderLine;
}

Redirect JoinRedirect(BulletinKind kind) {
  // The plain half's command line has no space before its redirection.
  return kind == BulletinKind::kPlain ? Redirect::kAttached : Redirect::kSpaced;
}

// One failure place for each file step of PrependHeader, so that a fatal error tells which step
// failed and in which half.
struct HeaderPlaces {
  FailurePlace open_work;
  FailurePlace create_header;
  FailurePlace write_header;
  FailurePlace close_work;
  FailurePlace close_header;
  FailurePlace delete_work;
  FailurePlace delete_header;
};

// The ANSI half's steps have 0x10 in the low byte.
constexpr HeaderPlaces kPlainHeaderPlaces{
    Place(part::kHeaders, step::kOpen | 0x01),  Place(part::kHeaders, step::kCreate | 0x02),
    Place(part::kHeaders, step::kWrite | 0x03), Place(part::kHeaders, step::kClose | 0x04),
    Place(part::kHeaders, step::kClose | 0x05), Place(part::kHeaders, step::kDelete | 0x06),
    Place(part::kHeaders, step::kDelete | 0x07)};
constexpr HeaderPlaces kAnsiHeaderPlaces{
    Place(part::kHeaders, step::kOpen | 0x11),  Place(part::kHeaders, step::kCreate | 0x12),
    Place(part::kHeaders, step::kWrite | 0x13), Place(part::kHeaders, step::kClose | 0x14),
    Place(part::kHeaders, step::kClose | 0x15), Place(part::kHeaders, step::kDelete | 0x16),
    Place(part::kHeaders, step::kDelete | 0x17)};

// Copies the bulletin to TFILE, writes the header line to HEADER, joins HEADER and TFILE into the
// bulletin and deletes both work files. The bulletin itself is not written before the join, so a
// failure in an earlier step leaves it as it was.
void PrependHeader(BoardSession& session, int n, BulletinKind kind, std::string_view header_line) {
  const HeaderPlaces& places =
      kind == BulletinKind::kPlain ? kPlainHeaderPlaces : kAnsiHeaderPlaces;
  const std::string bulletin = BulletinFileName(n, kind);

  // A TFILE or HEADER left from before must not pass for the step's own; it returns after the
  // operation.
  session.commands.SetAside(kWorkFile);
  session.commands.SetAside(kHeaderFile);
  if (session.commands.Run(CopyCommand(bulletin, kWorkFile)) == CommandOutcome::kFailed) return;
  // The unit's own state is tested as well as the outcome of this command, before any work file is
  // opened.
  if (session.commands.unit_failed()) return;

  DosTextFile work;
  // Nothing is read through this handle: opening TFILE checks that the copy produced it, and a
  // missing one ends the program here.
  CheckIo(work.OpenRead(session.board, kWorkFile), places.open_work);
  DosTextFile header;
  CheckIo(header.Create(session.board, kHeaderFile), places.create_header);
  CheckIo(header.WriteLine(header_line), places.write_header);
  // Both files are closed before the join command names them, so that the header line is fully
  // written when it is read.
  CheckIo(work.Close(), places.close_work);
  CheckIo(header.Close(), places.close_header);

  session.commands.Run(JoinCommand(kHeaderFile, kWorkFile, bulletin, JoinRedirect(kind)));

  CheckIo(DeleteDosFile(session.board, kWorkFile), places.delete_work);
  CheckIo(DeleteDosFile(session.board, kHeaderFile), places.delete_header);
}

}  // namespace

bool HeaderInOnePass(const BoardSession& session, int n, std::string_view source) {
  for (const std::string& name :
       {BulletinFileName(n, BulletinKind::kPlain), BulletinFileName(n, BulletinKind::kAnsi),
        std::string(kWorkFile), std::string(kHeaderFile)}) {
    // A match by name or as the same file is enough to refuse, since the header steps would
    // overwrite or set aside the very file being copied.
    if (session.board.SameName(source, name) || session.board.SameFile(source, name)) return false;
  }
  // A work file left under its name is set aside and comes back: one that cannot be (read-only,
  // not a regular file) makes the header steps fail as they always have.
  return session.board.Replaceable(kWorkFile) && session.board.Replaceable(kHeaderFile);
}

bool CopyInBulletin(BoardSession& session, int n, BulletinKind kind, std::string_view source,
                    bool header) {
  const Command copy = CopyCommand(source, BulletinFileName(n, kind));
  // The result is false even when the copy succeeds, because it tells whether the header went in,
  // not whether the copy worked. FinishHeader then takes the longer way.
  if (!header) {
    session.commands.Run(copy);
    return false;
  }
  // The line end is added here because the header constants lack it: the plain prefix is 3 bytes,
  // a form feed, CR and LF.
  const std::string prefix = std::string(HeaderLine(kind)) + "\r\n";
  return session.commands.RunCopyWithPrefix(copy, prefix) == CommandOutcome::kDone;
}

void FinishHeader(BoardSession& session, int n, BulletinKind kind, bool written) {
  if (session.commands.unit_failed()) return;
  if (!written) {
    PrependHeader(session, n, kind, HeaderLine(kind));
    return;
  }
  const std::string bulletin = BulletinFileName(n, kind);
  // These must stay the same two commands, in the same order, as PrependHeader runs, so that both
  // ways report alike.
  session.commands.ReportDone(CopyCommand(bulletin, kWorkFile));
  session.commands.ReportDone(JoinCommand(kHeaderFile, kWorkFile, bulletin, JoinRedirect(kind)));
}

void PrependBulletinHeaders(BoardSession& session, int n, HeaderSelection selection) {
  if (session.commands.unit_failed()) return;
  if (selection != HeaderSelection::kAnsiFileOnly) {
    PrependHeader(session, n, BulletinKind::kPlain, kPlainHeaderLine);
  }
  // Tested again because the plain half may have failed the unit in the meantime.
  if (session.commands.unit_failed()) return;
  if (selection != HeaderSelection::kPlainFileOnly && session.config.ansi_files) {
    PrependHeader(session, n, BulletinKind::kAnsi, kAnsiHeaderLine);
  }
}

}  // namespace kesmor
