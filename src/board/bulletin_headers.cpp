#include "board/bulletin_headers.h"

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

}  // namespace kesmor
