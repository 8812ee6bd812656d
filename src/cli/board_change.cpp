#include "cli/board_change.h"

#include <signal.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>

#include "base/printable_name.h"
#include "base/program_end.h"
#include "cli/subcommand_output.h"
#include "session/board_session.h"
#include "store/board_recovery.h"

namespace kesmor {
namespace {

constexpr auto kLockPoll = std::chrono::milliseconds(50);

// Takes the board's lock, polling while another program holds it for up to `wait`. Gives 0 or
// the status to end with.
int TakeLock(const SubcommandContext& context, BoardSession& session,
             std::chrono::milliseconds wait) {
  const auto deadline = std::chrono::steady_clock::now() + wait;
  for (;;) {
    bool held_elsewhere = false;
    const int error = session.lock.Acquire(session.board.root(), &held_elsewhere);
    if (error == 0) return 0;
    if (!held_elsewhere) {
      FatalError(error, Place(part::kStartup, step::kOpen | 1));
    }
    if (std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(kLockPoll);
  }
  std::string waited;
  if (wait.count() > 0) {
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, " (waited %g s)", wait.count() / 1000.0);
    waited = seconds;
  }
  Say(context, "the board " + PrintableName(session.board.root().string()) +
                   " is in use by another program" + waited);
  return exit_status::kBoardBusy;
}

// Holds back the signals that ask the program to end while the board's files change: they take
// effect once the work is done and the mask is restored.
class HeldSignals {
 public:
  HeldSignals() {
    sigset_t held;
    sigemptyset(&held);
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2})
      sigaddset(&held, signal);
    sigprocmask(SIG_BLOCK, &held, &before_);
  }
  ~HeldSignals() { sigprocmask(SIG_SETMASK, &before_, nullptr); }
  HeldSignals(const HeldSignals&) = delete;
  HeldSignals& operator=(const HeldSignals&) = delete;

 private:
  sigset_t before_;
};

// The one line and the status for a verb the board refused; 0 for kDone.
int Refusal(const SubcommandContext& context, const BoardChange& change, Verdict verdict) {
  const std::string slot = "slot " + std::to_string(change.first);
  switch (verdict) {
    case Verdict::kDone:
      return exit_status::kOk;
    case Verdict::kFailed:
      Say(context,
          "a file command failed (a read-only file, a full disk or an I/O error): the board is as "
          "it was");
      return exit_status::kFileWorkFailed;
    case Verdict::kNoSuchSlot:
      Say(context, "there is no such slot: the slots are 1 to 20");
      return exit_status::kRefused;
    case Verdict::kSlotInUse:
      Say(context, slot + " is in use: add takes a free slot");
      return exit_status::kRefused;
    case Verdict::kSlotFree:
      Say(context, slot + " is free");
      return exit_status::kRefused;
    case Verdict::kLastSlotInUse:
      Say(context, "slot 20 is in use: an insert needs it free");
      return exit_status::kRefused;
    case Verdict::kPlainUnreadable:
      Say(context, "cannot read the plain file " + PrintableName(change.plain.value_or("")));
      return exit_status::kNoSource;
    case Verdict::kAnsiUnreadable:
      Say(context, "cannot read the ANSI file " + PrintableName(change.ansi.value_or("")));
      return exit_status::kNoSource;
    case Verdict::kSourceMoves:
      Say(context,
          "a source is one of the bulletin files the insert moves: copy it elsewhere first");
      return exit_status::kRefused;
  }
  return exit_status::kRefused;
}

// The name a source file is opened by (BoardChange::names_from_caller); empty stays empty.
std::string SourceName(const BoardChange& change, const std::optional<std::string>& name) {
  std::string given = name.value_or("");
  if (!change.names_from_caller || given.empty() || given.front() == '/') return given;
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(given, error);
  return error ? given : absolute.string();
}

Verdict RunVerb(BoardSession& session, const BoardChange& change) {
  using Verb = BoardChange::Verb;
  switch (change.verb) {
    case Verb::kAdd:
    case Verb::kInsert: {
      NewBulletin bulletin;
      bulletin.description = change.description.value_or("");
      bulletin.plain = SourceName(change, change.plain);
      // As Enter at the question takes the plain name over.
      if (session.config.ansi_files)
        bulletin.ansi = change.ansi ? SourceName(change, change.ansi) : bulletin.plain;
      return change.verb == Verb::kAdd ? session.Add(change.first, bulletin)
                                       : session.Insert(change.first, bulletin);
    }
    case Verb::kRevise:
      return session.Revise(
          change.first, Revision{change.description.value_or(""), SourceName(change, change.plain),
                                 SourceName(change, change.ansi)});
    case Verb::kDelete:
      return session.Delete(change.first);
    case Verb::kSwap:
      return session.Swap(change.first, change.second);
    case Verb::kMove:
      return session.Move(change.first, change.second);
    case Verb::kPack:
      return session.Pack();
    case Verb::kMenus:
      return Verdict::kDone;
  }
  return Verdict::kDone;
}

}  // namespace

int RunBoardChange(const SubcommandContext& context, const BoardChange& change) {
  BoardSession session{BoardDirectory(context.directory)};
  try {
    if (const int status = TakeLock(context, session, change.wait)) return status;
    const HeldSignals held;
    // Whatever stopped the last run, the board is as before or as after its last unit from here.
    RecoverBoard(session.board);
    session.Load();
    if (change.ansi && !session.config.ansi_files) {
      Say(context, "the board keeps no ANSI files (AnsiFiles is off in KESMOR.CFG)");
      return exit_status::kRefused;
    }
    if (const int status = Refusal(context, change, RunVerb(session, change))) return status;
    if (change.menus || change.verb == BoardChange::Verb::kMenus) session.WriteMenusAndSave();
    session.Close();
    return exit_status::kOk;
  } catch (const ProgramEnd& end) {
    const FileFailure& failure = session.commands.deferred_failure();
    if (failure.error != 0) {
      WriteRuntimeReport(context, RuntimeErrorReport(failure.error, failure.place));
      return failure.error;
    }
    WriteRuntimeReport(context, end.report);
    return end.status;
  }
}

}  // namespace kesmor
