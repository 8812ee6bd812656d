#include "board/bulletin_install.h"

#include <string>

#include "base/board_names.h"
#include "board/board_session.h"
#include "board/bulletin_headers.h"
#include "store/board_work.h"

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
