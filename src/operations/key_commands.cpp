// The commands of the main screen's keys: their questions, then the board session's verb.
#include "operations/operations.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "board/board_session.h"
#include "input/read_number.h"
#include "operations/keys_ending.h"
#include "operations/program.h"
#include "panel/status_line.h"
#include "screen/direct_video.h"

namespace kesmor {
namespace {

// Every question the operations ask on the status line, and the column where its answer's field
// starts: as a rule two columns after the prompt's end. Three fields break the rule, one column
// off it: the ANSI file name of Add and Insert (no space after its colon), and the plain file
// names of Insert and Revise. They are where operators have always typed them and the screen is
// kept cell for cell, so they stay as they are.
namespace question {
constexpr Question kSlotNumber{"Enter the bulletin number:", 28};
constexpr Question kDescription{"Enter the bulletin option:", 28};
constexpr Question kAddPlainFile{"Enter NON ANSI bulletin file name:", 36};
constexpr Question kInsertPlainFile{"Enter NON ANSI bulletin file name:", 37};
constexpr Question kAnsiFile{"Enter ANSI bulletin file name, ENTER to use same file:", 55};
constexpr Question kReviseDescription{"Enter the bulletin option (ENTER to skip):", 44};
constexpr Question kRevisePlainFile{"Enter NON ANSI bulletin file name (ENTER to skip):", 53};
constexpr Question kReviseAnsiFile{"Enter ANSI bulletin file name (ENTER to SKIP):", 48};
constexpr Question kFirstNumber{"Enter a bulletin number:", 26};
constexpr Question kSwapWith{"Swap with bulletin number:", 28};
constexpr Question kMoveTo{"Move to number:", 17};
// Answered with one key (ReadYesOrNo), so no field.
constexpr std::string_view kConfirmDelete = "Are you sure? Y/N";
}  // namespace question

// Writes the question's prompt and reads a number at its field (ReadNumber); the status line still
// shows both afterwards.
int AskNumber(Program& program, const Question& question) {
  WritePrompt(program.console, question.prompt);
  return ReadNumber(program.console, question.column, kStatusLine);
}

// The entry operations' shared questions.

// Shows the cursor, asks "Enter the bulletin number:" and gives the number read. The status line
// still shows the prompt and the answer.
int ReadSlotNumber(Program& program) {
  ShowCursor(program);
  return AskNumber(program, question::kSlotNumber);
}

// Asks for a new bulletin as Add and Insert do: the description, the plain file name (each of the
// two asks it at its own column) and, with ANSI files on, the ANSI file name, which is the plain
// one when left empty (and stays empty while ANSI files are off).
NewBulletin AskNewBulletin(Program& program, const Question& plain_file) {
  NewBulletin bulletin;
  bulletin.description = ReadAnswer(program.console, question::kDescription);
  bulletin.plain = ReadAnswer(program.console, plain_file);
  if (program.session.config.ansi_files) {
    bulletin.ansi = ReadAnswer(program.console, question::kAnsiFile);
    if (bulletin.ansi.empty()) bulletin.ansi = bulletin.plain;
  }
  return bulletin;
}

}  // namespace

std::string KeyForm(char key, std::initializer_list<int> numbers) {
  std::string form(1, key);
  for (int n : numbers) form += " " + std::to_string(n);
  return form;
}

void ShowCursor(Program& program) {
  SetCursorShape(program.screen, program.screen.video.initial_cursor_shape);
}

void HideCursor(Program& program) { SetCursorShape(program.screen, kHiddenCursorShape); }

void AddBulletin(Program& program) {
  const int n = ReadSlotNumber(program);
  BlankStatusLine(program.console);
  NewBulletin bulletin;
  if (IsSlotNumber(n) && program.session.table.IsFree(n)) {
    bulletin = AskNewBulletin(program, question::kAddPlainFile);
  }
  program.session.work.Describe(KeyForm('A', {n}));
  program.session.Add(n, bulletin, KeysEnding(program, Redraw::kDescriptionIfDone, n));
  HideCursor(program);
}

void InsertBulletin(Program& program) {
  const int n = ReadSlotNumber(program);
  BlankStatusLine(program.console);
  NewBulletin bulletin;
  // Every answer is read before the session checks the files and anything moves.
  if (IsSlotNumber(n) && program.session.table.IsFree(kSlotCount)) {
    bulletin = AskNewBulletin(program, question::kInsertPlainFile);
  }
  // Unlike the others, Insert hides the cursor before its save: a save that fails ends the program
  // with the cursor as it stands, and after a failed Insert it has always stood hidden.
  program.session.work.Describe(KeyForm('I', {n}));
  program.session.Insert(
      n, bulletin, KeysEnding(program, Redraw::kSlotListIfDone, 0, CursorAtEnd::kHiddenBeforeSave));
}

void ReviseEntry(Program& program) {
  const int n = ReadSlotNumber(program);
  BlankStatusLine(program.console);
  Revision revision;
  if (IsSlotNumber(n) && !program.session.table.IsFree(n)) {
    revision.description = ReadAnswer(program.console, question::kReviseDescription);
    revision.plain = ReadAnswer(program.console, question::kRevisePlainFile);
    if (program.session.config.ansi_files) {
      revision.ansi = ReadAnswer(program.console, question::kReviseAnsiFile);
    }
  }
  program.session.work.Describe(KeyForm('R', {n}));
  program.session.Revise(n, revision, KeysEnding(program, Redraw::kDescriptionIfDone, n));
  HideCursor(program);
}

void DeleteBulletin(Program& program) {
  const int n = ReadSlotNumber(program);
  HideCursor(program);
  BlankStatusLine(program.console);
  if (IsSlotNumber(n)) {
    WritePrompt(program.console, question::kConfirmDelete);
    const uint8_t key = ReadYesOrNo(program.console);
    BlankStatusLine(program.console);
    if (key == 'y' || key == 'Y') {
      program.session.work.Describe(KeyForm('D', {n}) + " Y");
      program.session.Delete(n, KeysEnding(program, Redraw::kDescriptionIfDone, n));
    } else {
      program.session.work.Describe(KeyForm('D', {n}) + " N");
      program.session.SaveAsIs(KeysEnding(program, Redraw::kNothing));
    }
  } else {
    program.session.work.Describe(KeyForm('D', {n}));
    program.session.Delete(n, KeysEnding(program, Redraw::kNothing));
  }
  HideCursor(program);
}

void SwapBulletins(Program& program) {
  ShowCursor(program);
  const int a = AskNumber(program, question::kFirstNumber);
  BlankStatusLine(program.console);
  const int b = AskNumber(program, question::kSwapWith);
  HideCursor(program);
  BlankStatusLine(program.console);
  program.session.work.Describe(KeyForm('S', {a, b}));
  program.session.Swap(a, b, KeysEnding(program, Redraw::kSlotList));
  HideCursor(program);
}

void MoveBulletin(Program& program) {
  ShowCursor(program);
  const int source = AskNumber(program, question::kFirstNumber);
  BlankStatusLine(program.console);
  int target = 0;
  if (IsSlotNumber(source) && !program.session.table.IsFree(source)) {
    target = AskNumber(program, question::kMoveTo);
    HideCursor(program);
    BlankStatusLine(program.console);
  }
  program.session.work.Describe(KeyForm('M', {source, target}));
  program.session.Move(source, target, KeysEnding(program, Redraw::kSlotList));
  HideCursor(program);
}

void PackBulletins(Program& program) {
  program.session.work.Describe(KeyForm('P', {}));
  program.session.Pack(KeysEnding(program, Redraw::kSlotList, 0, CursorAtEnd::kUntouched));
}

}  // namespace kesmor
