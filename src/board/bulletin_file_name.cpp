/*
 * Builds a slot's bulletin file name: slot 7's ANSI file is BULLET7.CLR.
 */
#include "board/bulletin_file_name.h"

namespace kesmor {

std::string BulletinFileName(int n, BulletinKind kind) {
  return "BULLET" + SlotNumberText(n) + (kind == BulletinKind::kPlain ? ".BBS" : ".CLR");
}

std::string SlotNumberText(int n) { return std::to_string(n).substr(0, 2); }

}  // namespace kesmor
