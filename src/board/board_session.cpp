// The board session's start, its loading and saves, and its seven verbs, each one unit.
#include "board/board_session.h"

#include <algorithm>
#include <cerrno>
#include <string_view>
#include <utility>

#include "base/board_names.h"
#include "base/program_end.h"
#include "board/bulletin_install.h"
#include "board/menu_files.h"
#include "board/session_unit.h"
#include "board/slot_files.h"

namespace kesmor {
namespace {

// Moves slots n to 19 one slot up, descriptions and files. A free slot moves its dots alone,
// unless files were left under it: those travel with it, so no copy lands on them.
void MoveSlotsUp(BoardSession& session, int n) {
  for (int i = kSlotCount; i > n; --i) ShiftSlot(session, i - 1, i);
}

// True when the name is one of the bulletin files of slots n to 20, which an insert at n shifts:
// it is named as it is now, but it would be read after the move.
bool NamesAShiftedFile(const BoardSession& session, std::string_view name, int n) {
  for (int k = n; k <= kSlotCount; ++k) {
    for (BulletinKind kind : {BulletinKind::kPlain, BulletinKind::kAnsi}) {
      if (kind == BulletinKind::kAnsi && !session.config.ansi_files) continue;  // they stay put
      if (session.board.SameFile(name, BulletinFileName(k, kind))) return true;
    }
  }
  return false;
}

// Takes the source out of the list and opens its place at the target, the slots between closing
// up behind it; the source's files wait in the work files meanwhile. No slot outside the two is
// touched.
void InsertAt(BoardSession& session, int source, int target) {
  BulletinTable& table = session.table;
  const std::string saved = table.slot(source);
  KeepParkedFiles(session);
  MoveFiles(session, SlotFiles(source), ParkedFiles());
  for (int i = source; i < target; ++i) ShiftSlot(session, i + 1, i);
  for (int i = source; i > target; --i) ShiftSlot(session, i - 1, i);
  table.SetSlot(target, saved);
  MoveFiles(session, ParkedFiles(), SlotFiles(target));
}

// The files the unit is about to write, announced together (BoardWork::Announce): the menus, or
// slot n's bulletin files.
void AnnounceMenus(BoardSession& session) {
  session.work.Announce(kPlainMenuFileName);
  if (session.config.ansi_files) session.work.Announce(kAnsiMenuFileName);
}
void AnnounceSlot(BoardSession& session, int n, bool plain, bool ansi) {
  if (plain) session.work.Announce(BulletinFileName(n, BulletinKind::kPlain));
  if (ansi && session.config.ansi_files) {
    session.work.Announce(BulletinFileName(n, BulletinKind::kAnsi));
  }
}

// A verb refused before its unit: the keys still save the table in a unit of its own.
Verdict Refuse(BoardSession& session, Verdict verdict, const VerbPolicy& policy) {
  if (!policy.save_when_refused) return verdict;
  SessionUnit unit(session);
  session.work.note().when_changed_only = true;
  return unit.End(verdict, policy);
}

}  // namespace

bool PutBack(Verdict verdict) {
  return verdict == Verdict::kFailed || verdict == Verdict::kPlainUnreadable ||
         verdict == Verdict::kAnsiUnreadable || verdict == Verdict::kSourceMoves;
}

bool IsSlotNumber(int n) { return n >= 1 && n <= kSlotCount; }

VerbPolicy KeysPolicy(VerbWatcher* watcher) {
  VerbPolicy policy;
  policy.save_when_refused = true;
  policy.unreadable_source_in_unit = true;
  policy.clears_empty_free_slot = true;
  policy.watcher = watcher;
  return policy;
}

VerbPolicy ScriptPolicy(bool menus) {
  VerbPolicy policy;
  policy.menus = menus;
  return policy;
}

BoardSession::BoardSession(BoardDirectory board_in, HistoryBounds history)
    : board(std::move(board_in)), work(board) {
  work.set_history(history);
  work.set_lock(&lock);
}

BoardSession::Start BoardSession::StartWork(
    std::chrono::milliseconds wait, const std::function<int(std::chrono::nanoseconds)>& pause) {
  constexpr auto kLockPoll = std::chrono::milliseconds(50);
  // A board directory that could not be opened, or was removed before the start, is no path.
  CheckIo(board.GoneError(), kBoardGonePlace);
  CheckIo(DosErrorFromErrno(board.TakeOwnersRights()), kBoardGonePlace);
  Start start;
  const auto deadline = std::chrono::steady_clock::now() + wait;
  for (;;) {
    // Who holds it is looked for once, at the last try.
    const auto now = std::chrono::steady_clock::now();
    const bool last = now >= deadline;
    start.lock = lock.Acquire(board, last);
    // A unit still at work holds its journal: its program holds the board, whatever became of
    // the lock file's name.
    if (start.lock.taken() && UnitAtWork(board, &start.lock.holder)) {
      lock.Release();
      start.lock.state = LockState::kBusy;
    }
    if (start.lock.state != LockState::kBusy || last) break;
    if ((start.signal = pause(std::min<std::chrono::nanoseconds>(kLockPoll, deadline - now)))) {
      return start;
    }
  }
  if (!start.lock.taken()) return start;
  // Whatever stopped the last run, the board is as before or as after its last unit from here on.
  start.recovered = RecoverBoard(board);
  return start;
}

void BoardSession::Load(const std::function<void(int n)>& slot_loaded) {
  config = ReadConfiguration(board);
  CheckIo(data_file.OpenRead(board, kDataFileName), Place(part::kStartup, step::kOpen));
  for (int n = 1; n <= kSlotCount; ++n) {
    LoadSlot(data_file, n, table);
    if (slot_loaded) slot_loaded(n);
  }
  data_changed = false;
}

void BoardSession::SaveTable() {
  // Inside a unit the save is one of its changes.
  WriteBulletinTable(board, table, data_file, &work);
  data_changed = true;
}

void BoardSession::WriteMenus() {
  AnnounceMenus(*this);
  WriteMenuFiles(board, config, table, &work);
  data_changed = false;
}

void BoardSession::WriteMenusAsUnit(const VerbPolicy& policy) {
  SessionUnit unit(*this, SessionUnit::Ending::kWithoutSave);
  AnnounceMenus(*this);
  WriteMenuFiles(board, config, table, &work);
  unit.EndWithoutSave(policy);
  data_changed = false;
}

void BoardSession::WriteMenusAndSave() {
  SessionUnit unit(*this);
  WriteMenus();
  unit.End(Verdict::kDone);
}

void BoardSession::Close() { CheckIo(data_file.Close(), Place(part::kStartup, step::kClose)); }

Verdict BoardSession::Add(int n, const NewBulletin& bulletin, const VerbPolicy& policy) {
  if (!IsSlotNumber(n)) return Refuse(*this, Verdict::kNoSuchSlot, policy);
  if (!table.IsFree(n)) return Refuse(*this, Verdict::kSlotInUse, policy);
  // A name that opens no file refuses the bulletin before anything is copied.
  const Verdict sources = SourcesVerdict(*this, bulletin.plain, bulletin.ansi);
  if (sources != Verdict::kDone && !policy.unreadable_source_in_unit) return sources;
  SessionUnit unit(*this);
  StoreNewDescription(*this, n, bulletin.description);
  if (sources == Verdict::kDone) {
    AnnounceSlot(*this, n, true, true);
    InstallBulletin(*this, n, bulletin.plain, bulletin.ansi);
  } else {
    unit.Fail();
  }
  return unit.End(sources, policy);
}

Verdict BoardSession::Insert(int n, const NewBulletin& bulletin, const VerbPolicy& policy) {
  if (!IsSlotNumber(n)) return Refuse(*this, Verdict::kNoSuchSlot, policy);
  if (!table.IsFree(kSlotCount)) return Refuse(*this, Verdict::kLastSlotInUse, policy);
  // Every answer is checked before anything moves, so a refused name leaves the board as it was.
  // A name among the files the move shifts is refused too: it would be read only after the move
  // had put another bulletin, or nothing, in its place.
  const bool ansi = config.ansi_files;
  Verdict verdict = SourcesVerdict(*this, bulletin.plain, bulletin.ansi);
  if (verdict == Verdict::kDone && (NamesAShiftedFile(*this, bulletin.plain, n) ||
                                    (ansi && NamesAShiftedFile(*this, bulletin.ansi, n)))) {
    verdict = Verdict::kSourceMoves;
  }
  if (verdict != Verdict::kDone && !policy.unreadable_source_in_unit) return verdict;
  SessionUnit unit(*this);
  if (verdict == Verdict::kDone) {
    // Files left under the free slot 20 have no slot to go to: they leave with the unit, and
    // come back if it is put back.
    const BulletinFiles last = SlotFiles(kSlotCount);
    AnnounceSlot(*this, n, true, true);
    work.KeepAndRemove(last.plain);
    if (ansi) work.KeepAndRemove(last.ansi);
    MoveSlotsUp(*this, n);
    StoreNewDescription(*this, n, bulletin.description);
    InstallBulletin(*this, n, bulletin.plain, bulletin.ansi);
  } else {
    unit.Fail();
  }
  return unit.End(verdict, policy);
}

Verdict BoardSession::Revise(int n, const Revision& revision, const VerbPolicy& policy) {
  if (!IsSlotNumber(n)) return Refuse(*this, Verdict::kNoSuchSlot, policy);
  if (table.IsFree(n)) return Refuse(*this, Verdict::kSlotFree, policy);
  const std::string& plain = revision.plain;
  const std::string ansi = config.ansi_files ? revision.ansi : std::string();
  // A name that opens no file refuses the whole revision before anything is copied.
  Verdict verdict = Verdict::kDone;
  if (!plain.empty() && !board.CanRead(plain)) {
    verdict = Verdict::kPlainUnreadable;
  } else if (!ansi.empty() && !board.CanRead(ansi)) {
    verdict = Verdict::kAnsiUnreadable;
  }
  if (verdict != Verdict::kDone && !policy.unreadable_source_in_unit) return verdict;
  SessionUnit unit(*this);
  if (!revision.description.empty()) table.SetSlot(n, revision.description);
  if (verdict != Verdict::kDone) {
    unit.Fail();
    return unit.End(verdict, policy);
  }
  AnnounceSlot(*this, n, !plain.empty(), !ansi.empty());
  if (!plain.empty() && HeaderWorkFilesAllow(*this, BulletinKind::kPlain,
                                             {BulletinFileName(n, BulletinKind::kPlain)})) {
    InstallWithHeader(*this, n, BulletinKind::kPlain, plain);
  }
  if (!ansi.empty() && HeaderWorkFilesAllow(*this, BulletinKind::kAnsi,
                                            {BulletinFileName(n, BulletinKind::kAnsi)})) {
    InstallWithHeader(*this, n, BulletinKind::kAnsi, ansi);
  }
  return unit.End(Verdict::kDone, policy);
}

Verdict BoardSession::Delete(int n, const VerbPolicy& policy) {
  if (!IsSlotNumber(n)) return Refuse(*this, Verdict::kNoSuchSlot, policy);
  // A free slot is refused unless files were left under it: those go, as at the keys.
  if (!policy.clears_empty_free_slot && table.IsFree(n) && !HoldsFiles(*this, n)) {
    return Verdict::kSlotFree;
  }
  SessionUnit unit(*this);
  AnnounceSlot(*this, n, true, true);
  work.Remove(BulletinFileName(n, BulletinKind::kPlain));
  if (config.ansi_files) work.Remove(BulletinFileName(n, BulletinKind::kAnsi));
  table.SetSlot(n, kEmptySlotMarker);
  return unit.End(Verdict::kDone, policy);
}

Verdict BoardSession::Swap(int a, int b, const VerbPolicy& policy) {
  if (!IsSlotNumber(a) || !IsSlotNumber(b)) return Refuse(*this, Verdict::kNoSuchSlot, policy);
  SessionUnit unit(*this);
  // From here on slot a is in use unless both are free.
  if (table.IsFree(a)) std::swap(a, b);
  ExchangeSlots(*this, a, b);
  return unit.End(Verdict::kDone, policy);
}

Verdict BoardSession::Move(int source, int target, const VerbPolicy& policy) {
  if (!IsSlotNumber(source)) return Refuse(*this, Verdict::kNoSuchSlot, policy);
  if (table.IsFree(source)) return Refuse(*this, Verdict::kSlotFree, policy);
  if (!IsSlotNumber(target)) return Refuse(*this, Verdict::kNoSuchSlot, policy);
  SessionUnit unit(*this);
  if (table.IsFree(target)) {
    // The bulletin simply goes there. Exchanging the two slots gives the same table, and files
    // that a free target still holds go to the source's number instead of being copied over.
    ExchangeSlots(*this, target, source);
  } else {
    InsertAt(*this, source, target);
  }
  return unit.End(Verdict::kDone, policy);
}

Verdict BoardSession::Pack(const VerbPolicy& policy) {
  SessionUnit unit(*this);
  int filling = 1;   // the slot being filled
  int searched = 1;  // the slot last searched for a bulletin to move into it
  do {
    if (table.IsFree(filling)) {
      bool found = false;
      do {
        searched = filling > searched ? filling : searched + 1;
        found = !table.IsFree(searched);
      } while (searched != kSlotCount && !found);
      if (found) {
        // The free slot takes the bulletin; files it may still hold go to the bulletin's old
        // number rather than being copied over.
        ExchangeSlots(*this, filling, searched);
        ++filling;
      }
    } else {
      ++filling;
    }
  } while (searched != kSlotCount && filling != kSlotCount);
  return unit.End(Verdict::kDone, policy);
}

void BoardSession::SaveAsIs(const VerbPolicy& policy) {
  SessionUnit unit(*this);
  work.note().when_changed_only = true;
  unit.End(Verdict::kDone, policy);
}

}  // namespace kesmor
