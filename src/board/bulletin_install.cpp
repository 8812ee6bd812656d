// A bulletin's files installed with their headers: the sources, the work files' rule, the copy.
#include "board/bulletin_install.h"

#include <string>

#include "base/board_names.h"
#include "base/program_end.h"
#include "board/board_session.h"
#include "store/board_work.h"
#include "store/dos_text_file.h"

namespace kesmor {
namespace {

// Where the header's work ends the program: a bulletin file not there, and a HEADER in the way.
// The ANSI file's places have 0x10 in the low byte.
struct HeaderPlaces {
  FailurePlace no_bulletin;
  FailurePlace header_in_the_way;
};
constexpr HeaderPlaces kPlainHeaderPlaces{Place(part::kHeaders, step::kOpen | 0x01),
                                          Place(part::kHeaders, step::kCreate | 0x02)};
constexpr HeaderPlaces kAnsiHeaderPlaces{Place(part::kHeaders, step::kOpen | 0x11),
                                         Place(part::kHeaders, step::kCreate | 0x12)};

const HeaderPlaces& PlacesOf(BulletinKind kind) {
  return kind == BulletinKind::kPlain ? kPlainHeaderPlaces : kAnsiHeaderPlaces;
}

}  // namespace

bool HeaderWorkFilesAllow(BoardSession& session, BulletinKind kind,
                          std::initializer_list<std::string> targets) {
  if (session.work.unit_failed()) return false;
  for (const std::string& target : targets) {
    if (!session.board.Replaceable(target)) return true;
  }
  if (!session.board.Replaceable(kWorkFileName)) {
    session.work.FailUnit();
    return false;
  }
  if (!session.board.Replaceable(kHeaderFileName)) {
    FatalError(kDosAccessDenied, PlacesOf(kind).header_in_the_way);
  }
  return true;
}

void InstallWithHeader(BoardSession& session, int n, BulletinKind kind, std::string_view source) {
  const std::string prefix =
      std::string(kind == BulletinKind::kPlain ? kPlainHeaderLine : kAnsiHeaderLine) + "\r\n";
  const WorkOutcome outcome =
      session.work.Install(BulletinFileName(n, kind), {std::string(source)}, prefix);
  // No bulletin file to put the header in front of.
  if (outcome == WorkOutcome::kNoSource) {
    FatalError(kDosFileNotFound, PlacesOf(kind).no_bulletin);
  }
}

void StoreNewDescription(BoardSession& session, int n, std::string_view description) {
  session.table.SetSlot(n, description.empty() ? kEmptySlotMarker : description);
}

Verdict SourcesVerdict(const BoardSession& session, std::string_view plain, std::string_view ansi) {
  if (!session.board.CanRead(plain)) return Verdict::kPlainUnreadable;
  if (session.config.ansi_files && ansi != plain && !session.board.CanRead(ansi))
    return Verdict::kAnsiUnreadable;
  return Verdict::kDone;
}

void InstallBulletin(BoardSession& session, int n, std::string_view plain, std::string_view ansi) {
  const std::string plain_file = BulletinFileName(n, BulletinKind::kPlain);
  const std::string ansi_file =
      session.config.ansi_files ? BulletinFileName(n, BulletinKind::kAnsi) : plain_file;
  if (!HeaderWorkFilesAllow(session, BulletinKind::kPlain, {plain_file, ansi_file})) return;
  InstallWithHeader(session, n, BulletinKind::kPlain, plain);
  if (!session.config.ansi_files) return;
  // The ANSI file gets its header only when both files come from one name.
  if (plain == ansi) {
    InstallWithHeader(session, n, BulletinKind::kAnsi, ansi);
  } else {
    session.work.Install(BulletinFileName(n, BulletinKind::kAnsi), {std::string(ansi)});
  }
}

}  // namespace kesmor
