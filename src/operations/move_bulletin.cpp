#include "operations/operations.h"

#include "shell/program.h"

namespace kesmor {

void MoveBulletin(Program&) {}

}  // namespace kesmor
