#include "session/bulletin_install.h"

#include "base/board_names.h"
#include "session/board_session.h"
#include "session/bulletin_headers.h"

namespace kesmor {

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
  // The header goes in with the copy where it can; the commands are told as the copies followed
  // by the header steps, in that order.
  const bool both = plain == ansi;
  const bool ansi_files = session.config.ansi_files;
  const bool one_pass =
      HeaderInOnePass(session, n, plain) && (!ansi_files || HeaderInOnePass(session, n, ansi));
  const bool plain_header = CopyInBulletin(session, n, BulletinKind::kPlain, plain, one_pass);
  bool ansi_header = false;
  if (ansi_files)
    ansi_header = CopyInBulletin(session, n, BulletinKind::kAnsi, ansi, one_pass && both);
  FinishHeader(session, n, BulletinKind::kPlain, plain_header);
  if (both && ansi_files) {
    FinishHeader(session, n, BulletinKind::kAnsi, ansi_header);
  }
}

}  // namespace kesmor
