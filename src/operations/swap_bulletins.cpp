#include "operations/operations.h"

#include "shell/program.h"

namespace kesmor {

void SwapBulletins(Program&) {}

}  // namespace kesmor
