// A changing subcommand run: the lock awaited, the board recovered, the verb, the one line.
#include "cli/board_change.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/printable_name.h"
#include "base/program_end.h"
#include "board/board_session.h"
#include "board/data_file_shape.h"
#include "board/history_entries.h"
#include "board/undo.h"
#include "cli/board_open.h"
#include "cli/subcommand_output.h"
#include "platform/terminal_signals.h"
#include "store/board_lock.h"
#include "store/board_recovery.h"

namespace kesmor {
namespace {

// How a change ended, before anything is said: its status, and the one line (without "kesmor: ")
// that tells it, empty for none. `signal` is the ending signal that came, 0 for none.
struct ChangeEnd {
  int status = exit_status::kOk;
  std::string line;
  int signal = 0;
  std::string said = {};  // what a done change tells on the standard output, a line end included
};

// One line of what a recovery did.
std::string RecoveredLine(const Recovered& recovered) {
  if (recovered.nothing()) return "nothing to recover: no stopped command and no leftovers\n";
  auto count = [](int n, const char* one, const char* many) {
    return n == 1 ? std::string(one) : std::to_string(n) + " " + many;
  };
  std::string line;
  auto add = [&line](const std::string& part) { line += (line.empty() ? "" : "; ") + part; };
  if (recovered.finished > 0) {
    add("finished " + count(recovered.finished, "the stopped command", "stopped commands"));
  }
  if (recovered.rolled_back > 0) {
    add("rolled back " + count(recovered.rolled_back, "the stopped command", "stopped commands"));
  }
  if (recovered.put_back > 0) {
    add("put back " + count(recovered.put_back, "a kept original", "kept originals"));
  }
  if (recovered.removed > 0) {
    add("removed " + count(recovered.removed, "a leftover file", "leftover files"));
  }
  return line + "\n";
}

// The start the full-screen program makes too (BoardSession::StartWork), waiting up to `wait` for
// a board another program holds; an ending signal that comes meanwhile ends the wait. Gives status
// 0 once the lock is taken and the board recovered (`*recovered` says how); a lock file that is
// not the program's, or cannot be opened, ends with its runtime error report.
ChangeEnd Start(BoardSession& session, std::chrono::milliseconds wait, Recovered* recovered) {
  const BoardSession::Start start = session.StartWork(
      wait, [](std::chrono::nanoseconds pause) { return TakeEndingSignal(pause); });
  const std::string board = PrintableName(session.board.shown_path().string());
  *recovered = start.recovered;
  if (start.signal != 0) return {exit_status::kBoardBusy, "", start.signal};
  switch (start.lock.state) {
    case LockState::kTaken:
      return {};
    case LockState::kNoLocks:
      return {exit_status::kNoLocks, "the file system of the board " + board +
                                         " offers no locks (" + std::strerror(start.lock.error) +
                                         "): nothing done"};
    case LockState::kBusy:
      break;
    case LockState::kNotOurs:
    case LockState::kCannotOpen:
      EndForLock(start.lock);
  }
  std::string after;
  if (const std::string text = HolderText(start.lock.holder); !text.empty()) after = ", " + text;
  if (wait.count() > 0) {
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, " (waited %g s)", wait.count() / 1000.0);
    after += seconds;
  }
  return {exit_status::kBoardBusy, "the board " + board + " is in use by another program" + after};
}

// The status and the one line for a verb the board refused; status 0 for kDone.
ChangeEnd Refusal(const BoardChange& change, Verdict verdict) {
  const std::string slot = "slot " + std::to_string(change.first);
  switch (verdict) {
    case Verdict::kDone:
      return {};
    case Verdict::kFailed:
      return {exit_status::kFileWorkFailed,
              "a file command failed (a read-only file, a full disk or an I/O error): the board "
              "is as it was"};
    case Verdict::kNoSuchSlot:
      return {exit_status::kRefused, "there is no such slot: the slots are 1 to 20"};
    case Verdict::kSlotInUse:
      return {exit_status::kRefused, slot + " is in use: add takes a free slot"};
    case Verdict::kSlotFree:
      return {exit_status::kRefused, slot + " is free"};
    case Verdict::kLastSlotInUse:
      return {exit_status::kRefused, "slot 20 is in use: an insert needs it free"};
    case Verdict::kPlainUnreadable:
      return {exit_status::kNoSource,
              "cannot read the plain file " + PrintableName(change.plain.value_or(""))};
    case Verdict::kAnsiUnreadable:
      return {exit_status::kNoSource,
              "cannot read the ANSI file " + PrintableName(change.ansi.value_or(""))};
    case Verdict::kSourceMoves:
      return {exit_status::kRefused,
              "a source is one of the bulletin files the insert moves: copy it elsewhere first"};
  }
  return {exit_status::kRefused, ""};
}

// The line an undo tells of an entry it took back: "undid entry N: WHAT".
std::string UndoneLine(const HistoryEntry& entry) {
  return "undid entry " + std::to_string(entry.name.number) + ": " + EntryCommandText(entry) + "\n";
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
  // A refused verb touches nothing; with --menus the menu files go in the verb's own unit.
  const VerbPolicy ending = ScriptPolicy(change.menus);
  switch (change.verb) {
    case Verb::kAdd:
    case Verb::kInsert: {
      NewBulletin bulletin;
      bulletin.description = change.description.value_or("");
      bulletin.plain = SourceName(change, change.plain);
      // As Enter at the question takes the plain name over.
      if (session.config.ansi_files)
        bulletin.ansi = change.ansi ? SourceName(change, change.ansi) : bulletin.plain;
      return change.verb == Verb::kAdd ? session.Add(change.first, bulletin, ending)
                                       : session.Insert(change.first, bulletin, ending);
    }
    case Verb::kRevise:
      return session.Revise(
          change.first,
          Revision{change.description.value_or(""), SourceName(change, change.plain),
                   SourceName(change, change.ansi)},
          ending);
    case Verb::kDelete:
      return session.Delete(change.first, ending);
    case Verb::kSwap:
      return session.Swap(change.first, change.second, ending);
    case Verb::kMove:
      return session.Move(change.first, change.second, ending);
    case Verb::kPack:
      return session.Pack(ending);
    case Verb::kMenus:
      // The menus and KESMOR.DAT as the exit's Y writes them, one unit.
      session.WriteMenusAndSave();
      return Verdict::kDone;
    case Verb::kRecover:
    case Verb::kUndo:
      break;  // done before the board is loaded
  }
  return Verdict::kDone;
}

// The change from the lock to the close of KESMOR.DAT. An ending signal that came before the verb
// starts ends it there, nothing changed; one that comes later waits.
ChangeEnd Change(BoardSession& session, const BoardChange& change) {
  Recovered recovered;
  if (ChangeEnd busy = Start(session, change.wait, &recovered); busy.status != 0) return busy;
  if (change.verb == BoardChange::Verb::kRecover)
    return {exit_status::kOk, "", 0, RecoveredLine(recovered)};
  if (change.verb == BoardChange::Verb::kUndo) {
    const UndoEnd undo = Undo(session.board, session.work, change.entry, change.what,
                              [] { return TakeEndingSignal(); });
    std::string undone;
    for (const HistoryEntry& entry : undo.undone) undone += UndoneLine(entry);
    switch (undo.outcome) {
      case UndoEnd::Outcome::kDone:
        return {exit_status::kOk, "", 0, undone};
      case UndoEnd::Outcome::kRefused:
        return {exit_status::kRefused, undo.refusal, 0, undone};
      case UndoEnd::Outcome::kStopped:
        return {exit_status::kRefused, "", undo.signal};
      case UndoEnd::Outcome::kFailed:
        break;
    }
    ChangeEnd failed = Refusal(change, Verdict::kFailed);
    failed.said = undone;
    return failed;
  }
  session.Load();
  // A table the reading misread is never saved: the descriptions it ran together are kept.
  if (std::string misread = DataFileMisreadRefusal(session.board); !misread.empty())
    return {exit_status::kRefused, std::move(misread)};
  if (change.ansi && !session.config.ansi_files) {
    return {exit_status::kRefused,
            "the board keeps no ANSI files (AnsiFiles is off in KESMOR.CFG)"};
  }
  if (const int signal = TakeEndingSignal()) return {exit_status::kRefused, "", signal};
  session.work.Describe(change.what);
  if (ChangeEnd refused = Refusal(change, RunVerb(session, change)); refused.status != 0)
    return refused;
  session.Close();
  return {};
}

// A command done whose originals were over the history's byte bound says so: it cannot be
// undone, and its entry is only a marker.
void SayUnkept(const SubcommandContext& context, const BoardChange& change, const BoardWork& work) {
  const std::optional<JournalRecord>& unkept = work.unkept();
  if (!unkept) return;
  Say(context, PrintableName(change.what) + " " + UnkeptText(unkept->size, unkept->bound));
}

}  // namespace

int RunBoardChange(const SubcommandContext& context, const BoardChange& change) {
  // From here to the exit a signal asking the program to end waits until it is looked at.
  HoldEndingSignals();
  BoardDirectory board;
  if (const int status = OpenBoard(context, &board)) return status;
  std::optional<BoardSession> session;
  ChangeEnd ended;
  bool finished = false;
  const ProgramEnd end = EndOf([&] {
    session.emplace(std::move(board), context.history);
    ended = Change(*session, change);
    finished = true;
    return ProgramEnd{ended.status, ""};
  });
  if (!finished) {
    // A runtime error tells more than a signal could: its report, whatever came meanwhile.
    const FileFailure* failure = session ? &session->work.deferred_failure() : nullptr;
    if (failure != nullptr && failure->error != 0) {
      WriteRuntimeReport(context, RuntimeErrorReport(failure->error, failure->place));
      return failure->error;
    }
    WriteRuntimeReport(context, end.report);
    return end.status;
  }
  if (ended.signal == 0) ended.signal = TakeEndingSignal();
  if (ended.signal != 0) {
    Say(context,
        "ended by signal " + std::to_string(ended.signal) + " (" + SignalName(ended.signal) +
            "): " +
            (ended.status == exit_status::kOk ? "the command was done" : "nothing was changed"));
    return exit_status::kEndedBySignal;
  }
  if (!ended.line.empty()) Say(context, ended.line);
  if (!ended.said.empty()) WriteAll(context.out, ended.said);
  if (ended.status == exit_status::kOk) SayUnkept(context, change, session->work);
  return ended.status;
}

}  // namespace kesmor
