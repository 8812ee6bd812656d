#include "operations/operations.h"

#include "shell/program.h"

namespace kesmor {

void PackBulletins(Program&) {}

}  // namespace kesmor
