// KESMOR_HISTORY as every front end reads it: the history's bounds, or why they are refused.
#ifndef KESMOR_BOARD_HISTORY_SETTING_H_
#define KESMOR_BOARD_HISTORY_SETTING_H_

#include <optional>
#include <string>

#include "store/board_history.h"

namespace kesmor {

// KESMOR_HISTORY as every front end reads it, the keys and each subcommand alike: unset or empty,
// the defaults; "0" (or "00", ...), no history; "UNITS" or "UNITS,BYTES", BYTES a number with K, M
// or G after it for KiB, MiB or GiB, each number of digits alone (leading zeros allowed), UNITS
// at most 100000 and BYTES at most 1 EiB, neither of them 0: a pair with a 0 in it is refused
// rather than taken for "off", which "0" alone says.
struct HistorySetting {
  std::optional<HistoryBounds> bounds;  // nullopt: refused
  std::string problem;                  // the one line that refuses it, ending in a line feed
};

// The setting of the value given (the variable's, or nullptr when it is unset).
HistorySetting ParseHistorySetting(const char* value);

// The setting of the process's environment.
HistorySetting ReadHistorySetting();

}  // namespace kesmor

#endif  // KESMOR_BOARD_HISTORY_SETTING_H_
