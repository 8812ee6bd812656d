// The board as one program works on it, without a screen, and the verbs both front ends call.
#ifndef KESMOR_BOARD_BOARD_SESSION_H_
#define KESMOR_BOARD_BOARD_SESSION_H_

#include <chrono>
#include <functional>
#include <string>

#include "board/bulletin_table.h"
#include "board/configuration.h"
#include "store/board_history.h"
#include "store/board_lock.h"
#include "store/board_recovery.h"
#include "store/board_work.h"
#include "store/dos_text_file.h"

namespace kesmor {

// A new bulletin for Add and Insert: its description (code page 437; the first 30 bytes are kept,
// an empty one leaves the slot's dots) and the names of its plain and ANSI source files. The ANSI
// name is used only while AnsiFiles is on; it must then name a file (the plain name for both).
struct NewBulletin {
  std::string description;
  std::string plain;
  std::string ansi;
};

// What Revise changes in a slot: each empty field keeps what the slot has.
struct Revision {
  std::string description;
  std::string plain;
  std::string ansi;
};

// How a verb of the session turned out.
enum class Verdict {
  kDone,             // the work is done and the table saved
  kFailed,           // a file step failed: every file and the table are as before
  kNoSuchSlot,       // a slot number outside 1 to 20
  kSlotInUse,        // Add: the slot holds a bulletin
  kSlotFree,         // Revise, Move's source, a script's Delete: the slot holds none
  kLastSlotInUse,    // Insert: slot 20 holds a bulletin, which would fall off the board
  kPlainUnreadable,  // the plain source opens no file
  kAnsiUnreadable,   // the ANSI source opens no file
  kSourceMoves,      // Insert: a source is one of the bulletin files the insert moves
};

// True for the verdicts of a unit that began and was put back (a failed file step, or a source
// found wanting once the keys had asked for it): the keys sound the refusal tone for these.
bool PutBack(Verdict verdict);

// Told how a verb's file work ended, with the verdict so far, once its files are done (put back
// when they failed) and before the table is saved: the screen's redraw and refusal tone go here.
class VerbWatcher {
 public:
  virtual ~VerbWatcher() = default;
  virtual void FileWorkEnded(Verdict verdict) = 0;
};

// What differs between the two front ends when a verb runs, stated at the call: which refusals
// touch nothing, and what happens before the save.
struct VerbPolicy {
  // A verb refused before its unit still saves the table, in a unit of its own, as every command
  // key ends with a save (the keys); otherwise it returns with nothing touched, KESMOR.DAT
  // included (scripts).
  bool save_when_refused = false;
  // A source that opens no file fails the unit after the table took the new description, as the
  // keys always have; otherwise the verb is refused before anything is touched (scripts).
  bool unreadable_source_in_unit = false;
  // Delete takes a free slot with no files under it as one to clear, saving the table (the keys);
  // otherwise it is refused (scripts). Files left under a free slot go either way.
  bool clears_empty_free_slot = false;
  // The menu files written in the verb's own unit, so the command and its menus are done together
  // or not at all (a script's --menus).
  bool menus = false;
  // Told before the save (the keys' screen); none for scripts.
  VerbWatcher* watcher = nullptr;
};

// The keys' policy: as the command keys always have, with `watcher` the screen.
VerbPolicy KeysPolicy(VerbWatcher* watcher);
// A script's: a refused verb touches nothing; with `menus` the menu files go in the verb's unit.
VerbPolicy ScriptPolicy(bool menus = false);

// The board as one program works on it, without a screen: its directory, the lock, the
// configuration, the table and KESMOR.DAT, and the board work whose units make each verb
// all or nothing. Every verb keeps the rules of the command keys: which slots it accepts, the
// header lines, files under free slots, work files left from before, case twins, read-only files,
// one unit put back on failure. A file step that fails ends the program through FatalError with
// the unit put back on the way out.
struct BoardSession {
  // Its units keep the board's history within `history` (the front end's reading of
  // KESMOR_HISTORY, board/history_setting.h) unless work.set_history says otherwise.
  explicit BoardSession(BoardDirectory board_in, HistoryBounds history = kDefaultHistoryBounds);
  BoardSession(const BoardSession&) = delete;
  BoardSession& operator=(const BoardSession&) = delete;

  BoardDirectory board;
  BoardLock lock;
  Configuration config;
  BulletinTable table;
  bool data_changed = false;  // the table was saved since the menu files were last written
  DosTextFile data_file;      // KESMOR.DAT, open from Load on
  BoardWork work;

  // The start every front end makes before it reads the board, the last steps of its opening
  // (board/board_opening.h), in this order: the board directory still there and worked with its
  // owner's rights (a failure ends the program at 0110:0105); the
  // lock, tried again every 50 ms for up to `wait` while another program holds it, `pause`
  // waiting between the tries (it gives an ending signal that cut the wait short, 0 otherwise);
  // then whatever a stopped run left finished or rolled back (RecoverBoard). A lock not taken
  // gives its result and nothing more is done; a busy board is for the caller to tell.
  struct Start {
    LockResult lock;
    Recovered recovered;
    int signal = 0;  // the ending signal that ended the wait
  };
  Start StartWork(std::chrono::milliseconds wait,
                  const std::function<int(std::chrono::nanoseconds)>& pause);

  // Reads KESMOR.CFG, opens KESMOR.DAT and loads the twenty slots, telling `slot_loaded` after
  // each; clears data_changed. A file that cannot be read ends the program through FatalError.
  void Load(const std::function<void(int n)>& slot_loaded = {});
  // Writes the table to KESMOR.DAT (640 bytes, atomically; inside a running unit, as one of its
  // changes) and sets data_changed.
  void SaveTable();
  // Writes BULLETIN.BBS and, with ANSI files on, BULLETIN.CLR (inside a running unit, as part of
  // it), and clears data_changed. A failure ends the program with the flag still set.
  void WriteMenus();
  // The menu files alone as one unit (the C key): both old menus or both new, KESMOR.DAT left as
  // it is; clears data_changed. the policy's watcher hears how the unit ended.
  void WriteMenusAsUnit(const VerbPolicy& policy = {});
  // The exit's Y as one unit: the menu files, then KESMOR.DAT.
  void WriteMenusAndSave();
  // Closes KESMOR.DAT; a failure ends the program through FatalError.
  void Close();

  // The verbs. Each runs as one unit and saves the table, and gives its verdict.
  Verdict Add(int n, const NewBulletin& bulletin, const VerbPolicy& policy = {});
  // Moves slots n to 19 one slot up, then adds the bulletin in slot n.
  Verdict Insert(int n, const NewBulletin& bulletin, const VerbPolicy& policy = {});
  Verdict Revise(int n, const Revision& revision, const VerbPolicy& policy = {});
  // Removes slot n's files and frees it. The keys accept a free slot (its files go); scripts
  // refuse one that has no files left under it.
  Verdict Delete(int n, const VerbPolicy& policy = {});
  Verdict Swap(int a, int b, const VerbPolicy& policy = {});
  // Takes the bulletin out of slot `source` and puts it at `target`: into a free target simply,
  // otherwise the slots between close up behind it.
  Verdict Move(int source, int target, const VerbPolicy& policy = {});
  // Moves every bulletin up into the free slots before it, keeping their order.
  Verdict Pack(const VerbPolicy& policy = {});
  // Saves the table as a refused verb of the keys does (a unit of its own), changing nothing else.
  void SaveAsIs(const VerbPolicy& policy = {});
};

// True for a slot number of the board, 1 to 20.
bool IsSlotNumber(int n);

}  // namespace kesmor

#endif  // KESMOR_BOARD_BOARD_SESSION_H_
