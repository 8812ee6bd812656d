/*
 * Puts a space before numbers below 10, keeping menu columns aligned.
 */
#include "board/menu_line.h"

namespace kesmor {

std::string MenuRowNumber(int n) { return (n < 10 ? " " : "") + std::to_string(n); }

}  // namespace kesmor
