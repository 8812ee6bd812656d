#include "operations/operations.h"

#include "shell/program.h"

namespace kesmor {

void ReviseEntry(Program&) {}

}  // namespace kesmor
