#include "operations/operations.h"

#include "shell/program.h"

namespace kesmor {

void InsertBulletin(Program&) {}

}  // namespace kesmor
