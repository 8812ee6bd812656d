// `history` as an operator picks an entry from it: each bulletin a command touched named by its
// description before the command, at the slot it had then (so a later move or pack does not change
// what an entry says), a move listing exactly the slots it moved, and the command's words in the
// order given; `--json` the same, in a member of its own.
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/headless.h"
#include "support/subcommand_run.h"

namespace kesmor::testing {
namespace {

// ANSI files on; slots 1, 2, 4, 5, 7 and 8 in use, 3 and 6 free; sources N.TXT and N.ANS.
void WriteBoard(const TempBoard& board) {
  board.WriteFile("KESMOR.CFG", "Yes\r\nNo\r\nListing test\r\n0;33;44\r\n0;30;47\r\n");
  // The first name is slot 1. Thirty dots, the full width of a description, mark a free slot.
  const std::vector<std::string> names = {
      "One", "Two", std::string(30, '.'), "Four", "Five", std::string(30, '.'), "Seven", "Eight"};
  board.WriteFile("KESMOR.DAT", DataFileOf(names));
  // The lengths matter to the listing test: "plain 8" is 7 bytes and "ansi 8" is 6, which with the
  // 640 bytes of the table give the 653 it expects.
  for (int n : {1, 2, 4, 5, 7, 8}) {
    board.WriteFile("BULLET" + std::to_string(n) + ".BBS", "plain " + std::to_string(n));
    board.WriteFile("BULLET" + std::to_string(n) + ".CLR", "ansi " + std::to_string(n));
  }
  board.WriteFile("N.TXT", "new\r\n");
  board.WriteFile("N.ANS", "new ansi\r\n");
}

SubcommandEnd Kesmor(const TempBoard& board, const std::vector<std::string>& arguments) {
  return RunSubcommand(KESMOR_BINARY, board.board_path(), arguments);
}

std::string UserName() {
  const passwd* user = ::getpwuid(::geteuid());
  // An account without a passwd entry is shown by its number. The name is copied into the result
  // at once, since getpwuid returns storage that a later call may overwrite.
  return user != nullptr ? user->pw_name : std::to_string(::geteuid());
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  // getline drops the line end, and a newline at the end of the text adds no empty line, so the
  // counts below are of real lines.
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A listing line without its time ("N  YYYY-MM-DD HH:MM:SS  rest" as "N  rest").
std::string WithoutTime(const std::string& line) {
  const std::size_t gap = line.find("  ");
  // The time takes 19 characters with two spaces on either side. A line too short to hold it comes
  // back unchanged, which also keeps the second substr from starting past the end. For entry 3 the
  // gap is at 1, so characters 0 to 2 are kept and the rest resumes at 24.
  if (gap == std::string::npos || line.size() < gap + 2 + 19 + 2) return line;
  return line.substr(0, gap + 2) + line.substr(gap + 2 + 19 + 2);
}

// Each command works on what the one before left. The move takes "One" to slot 7 and shifts the
// slots between down by one, so "Four" is in slot 3 when the delete comes. The pack then closes
// the gaps, and the undo lists the packed slots it is about to change back.
TEST(HistoryListingTest, EachEntryNamesTheBulletinsItTouchedAsTheyWereBeforeIt) {
  TempBoard board;
  WriteBoard(board);
  for (const std::vector<std::string>& command : std::vector<std::vector<std::string>>{
           {"revise", "8", "--ansi", "N.ANS", "--plain", "N.TXT", "--description", "Eighth"},
           {"move", "1", "7"},
           {"delete", "3"},
           {"pack"},
           {"undo"}}) {
    const SubcommandEnd run = Kesmor(board, command);
    ASSERT_EQ(run.status, 0) << command[0] << ": " << run.errors;
  }
  const SubcommandEnd history = Kesmor(board, {"history"});
  ASSERT_EQ(history.status, 0) << history.errors;
  const std::string user = UserName();
  // The newest entry comes first. Slot 1 is absent from the pack and the undo because "Two" stays
  // there through both. Entries that change just the table take 640 bytes; the revise and the
  // delete also keep a 7-byte and a 6-byte file, which makes 653.
  const std::vector<std::string> expected = {
      "5  " + user +
          "  undo  slots 2 \"Five\", 3 \"Seven\", 4 \"One\", 5 \"Eighth\", 6 free, 7 free, 8 free  "
          "640 bytes  undoes 4",
      "4  " + user +
          "  pack  slots 2 free, 3 free, 4 \"Five\", 5 free, 6 \"Seven\", 7 \"One\", 8 \"Eighth\"  "
          "640 bytes  undone by 5",
      "3  " + user + "  delete 3  slots 3 \"Four\"  653 bytes",
      "2  " + user +
          "  move 1 7  slots 1 \"One\", 2 \"Two\", 3 free, 4 \"Four\", 5 \"Five\", 6 free, 7 "
          "\"Seven\"  640 bytes",
      "1  " + user +
          "  revise 8 --ansi N.ANS --plain N.TXT --description Eighth  slots 8 \"Eight\"  "
          "653 bytes",
  };
  std::vector<std::string> lines = Lines(history.out);
  for (std::string& line : lines) line = WithoutTime(line);
  EXPECT_EQ(lines, expected) << history.out;
}

TEST(HistoryListingTest, JsonNamesTheSameBulletinsAndAMoveOnlyTheSlotsItMoved) {
  TempBoard board;
  WriteBoard(board);
  ASSERT_EQ(Kesmor(board, {"add", "3", "Third", "N.TXT"}).status, 0);
  ASSERT_EQ(Kesmor(board, {"move", "1", "7"}).status, 0);
  const SubcommandEnd json = Kesmor(board, {"history", "--json"});
  ASSERT_EQ(json.status, 0) << json.errors;
  const std::vector<std::string> lines = Lines(json.out);
  // Two entries, with one line before them and one after; the newest is at index 1.
  ASSERT_EQ(lines.size(), 4u) << json.out;
  // Slot 3 reads "Third" because the add came before the move. Slot 6 is free yet listed, since
  // the move shifts it along with the others.
  EXPECT_NE(lines[1].find("\"what\":\"move 1 7\",\"slots\":[1,2,3,4,5,6,7],\"bulletins\":["
                          "{\"slot\":1,\"free\":false,\"description\":\"One\"},"
                          "{\"slot\":2,\"free\":false,\"description\":\"Two\"},"
                          "{\"slot\":3,\"free\":false,\"description\":\"Third\"},"
                          "{\"slot\":4,\"free\":false,\"description\":\"Four\"},"
                          "{\"slot\":5,\"free\":false,\"description\":\"Five\"},"
                          "{\"slot\":6,\"free\":true,\"description\":null},"
                          "{\"slot\":7,\"free\":false,\"description\":\"Seven\"}],\"names\":["),
            std::string::npos)
      << lines[1];
  // Slot 8 lies outside the move, so its files must not be among the names.
  EXPECT_EQ(lines[1].find("BULLET8"), std::string::npos) << lines[1];
  // The slot is shown as free with a null description, as it was before the add filled it.
  EXPECT_NE(lines[2].find("\"what\":\"add 3 Third N.TXT\",\"slots\":[3],\"bulletins\":["
                          "{\"slot\":3,\"free\":true,\"description\":null}],"),
            std::string::npos)
      << lines[2];
}

// The words of a command as given, options in their order and between the operands.
TEST(HistoryListingTest, WhatKeepsTheWordsInTheOrderGiven) {
  TempBoard board;
  WriteBoard(board);
  // Between them these cover options after the slot, options on both sides of it, and an option
  // joined to its value by an equals sign.
  const std::vector<std::vector<std::string>> commands = {
      {"revise", "1", "--plain", "N.TXT", "--ansi", "N.ANS"},
      {"revise", "--ansi", "N.ANS", "2", "--plain", "N.TXT", "--wait", "1"},
      {"revise", "4", "--description=Fourth", "--menus"},
  };
  for (const std::vector<std::string>& command : commands) {
    ASSERT_EQ(Kesmor(board, command).status, 0);
  }
  const SubcommandEnd json = Kesmor(board, {"history", "--json"});
  ASSERT_EQ(json.status, 0);
  const std::vector<std::string> lines = Lines(json.out);
  ASSERT_EQ(lines.size(), 5u) << json.out;
  // The joined form "--description=Fourth" is recorded as two words.
  EXPECT_NE(lines[1].find("\"what\":\"revise 4 --description Fourth --menus\""), std::string::npos)
      << lines[1];
  // The slot keeps its place between the options, while "--wait 1" is left out of the recorded
  // words.
  EXPECT_NE(lines[2].find("\"what\":\"revise --ansi N.ANS 2 --plain N.TXT\""), std::string::npos)
      << lines[2];
  EXPECT_NE(lines[3].find("\"what\":\"revise 1 --plain N.TXT --ansi N.ANS\""), std::string::npos)
      << lines[3];
}

}  // namespace
}  // namespace kesmor::testing
