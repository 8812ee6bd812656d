/*
 * Checks that slot 1 of a newly built bulletin table holds thirty spaces.
 */
#include "shell/bulletin_table.h"

#include <gtest/gtest.h>

#include "support/headless.h"

namespace kesmor {
namespace {

TEST(BulletinTableTest, PlaceholderBuilds) {
  EXPECT_TRUE(BulletinTable().slot(1) == std::string(30, ' '));
}

}  // namespace
}  // namespace kesmor
