// The subcommands that change the board: add to pack, menus, recover and undo, run as a script.
#ifndef KESMOR_CLI_BOARD_CHANGE_H_
#define KESMOR_CLI_BOARD_CHANGE_H_

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "cli/subcommand.h"

namespace kesmor {

// A subcommand that changes the board, as its command line gave it: slot numbers already within
// 1 to 20, the description already code page 437 of at most 30 bytes, file names as given.
struct BoardChange {
  enum class Verb {
    kAdd,
    kInsert,
    kRevise,
    kDelete,
    kSwap,
    kMove,
    kPack,
    kMenus,
    kRecover,
    kUndo,
  };
  Verb verb = Verb::kMenus;
  int first = 0;                           // N, or A and the source of a move
  int second = 0;                          // B, the target of a move
  std::optional<std::string> description;  // revise: only when given
  std::optional<std::string> plain;        // add, insert: always; revise: when given
  std::optional<std::string> ansi;         // when given
  // -C was given: a relative file name is the caller's, read from the directory the program
  // runs in, as a shell would; otherwise the board resolves it as the keys would.
  bool names_from_caller = false;
  bool menus = false;                 // --menus: the menu files written afterwards
  std::chrono::milliseconds wait{0};  // --wait: how long a board in use is waited for
  std::uint64_t entry = 0;            // undo: the history entry to take back; 0 for the newest
  std::string what;                   // the command as given, for its history entry
};

// Runs the change on the board in context.directory as the keys would, without a terminal: takes
// the board's lock (or says in one line that another program holds it, naming it where the system
// can tell, and gives kBoardBusy, after waiting up to change.wait; or says that the board's file
// system offers no locks and gives kNoLocks), finishes what a stopped run left (RecoverBoard),
// loads the board and calls the session's verb, then with `menus` writes the menu files as the
// exit's Y does. A board that refuses the command gets one line on context.err, its status
// (kRefused, kNoSource), and is left untouched; a failed file command puts the unit back and gives
// kFileWorkFailed. A runtime error writes its report to context.err and gives the DOS error number.
// The signals that ask the program to end (EndingSignals) are held from the start to the exit: one
// that comes while the lock is awaited, or before the verb starts, ends the change there, nothing
// changed; one that comes later waits until the work is done. Either way the change then ends with
// kEndedBySignal and one line in place of the verdict's, saying whether the command was done or
// nothing was changed. A runtime error met on the way is reported instead, as ever.
int RunBoardChange(const SubcommandContext& context, const BoardChange& change);

}  // namespace kesmor

#endif  // KESMOR_CLI_BOARD_CHANGE_H_
