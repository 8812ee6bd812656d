#include "operations/operations.h"

#include "shell/program.h"

namespace kesmor {

void AddBulletin(Program&) {}

}  // namespace kesmor
