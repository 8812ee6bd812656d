#ifndef KESMOR_TESTS_SUPPORT_FROZEN_UNIT_H_
#define KESMOR_TESTS_SUPPORT_FROZEN_UNIT_H_

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <string>

namespace kesmor::testing {

// The text of the running unit's journal on the board; empty when there is none.
std::string JournalText(const std::filesystem::path& board);

// Lets the process run in short steps, stopping it (SIGSTOP) after each to read the board's
// journal, until `reached` says yes: the process is then left stopped where the journal showed
// it, however slow this process is to follow. Gives false when the process ended (or 60 seconds
// passed) first; it is then running again.
bool StopWhenJournal(pid_t pid, const std::filesystem::path& board,
                     const std::function<bool(const std::string& journal)>& reached);

}  // namespace kesmor::testing

#endif  // KESMOR_TESTS_SUPPORT_FROZEN_UNIT_H_
