#include "operations/operations.h"

#include "shell/program.h"

namespace kesmor {

void DeleteBulletin(Program&) {}

}  // namespace kesmor
