/*
 * Checks that a bulletin's number enters its file name without padding and that its kind picks the
 * extension, BBS or CLR.
 */
#include "base/board_names.h"

#include <gtest/gtest.h>

namespace kesmor {
namespace {

TEST(BulletinFileNameTest, BulletinFileNames) {
  EXPECT_EQ(BulletinFileName(3, BulletinKind::kPlain), "BULLET3.BBS");
  EXPECT_EQ(BulletinFileName(20, BulletinKind::kPlain), "BULLET20.BBS");
  EXPECT_EQ(BulletinFileName(20, BulletinKind::kAnsi), "BULLET20.CLR");
  EXPECT_EQ(BulletinFileName(1, BulletinKind::kAnsi), "BULLET1.CLR");
}

}  // namespace
}  // namespace kesmor
