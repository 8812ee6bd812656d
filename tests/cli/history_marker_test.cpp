// A command whose originals are over the history's byte bound leaves a marker entry: it says so
// when it is done, `history` lists why it cannot be undone, a bare `undo` stops there, and an undo
// of that size still marks the entry it took back undone.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "store/board_history.h"
#include "support/headless.h"
#include "support/subcommand_run.h"

namespace kesmor::testing {
namespace {

// Slots 1, 2 and 4 in use with ANSI files; BULLET4.BBS is 1500 bytes, BIG.TXT 3000.
void WriteBoard(const TempBoard& board) {
  board.WriteFile("KESMOR.CFG", "Yes\r\nNo\r\nMarker test\r\n0;33;44\r\n0;30;47\r\n");
  std::string table;
  for (int n = 1; n <= 20; ++n) {
    const bool used = n == 1 || n == 2 || n == 4;
    std::string line = used ? "Bulletin " + std::to_string(n) : "";
    line.resize(30, used ? ' ' : '.');
    table += line + "\r\n";
  }
  board.WriteFile("KESMOR.DAT", table);
  for (int n : {1, 2}) {
    board.WriteFile("BULLET" + std::to_string(n) + ".BBS", "plain " + std::to_string(n));
    board.WriteFile("BULLET" + std::to_string(n) + ".CLR", "ansi " + std::to_string(n));
  }
  board.WriteFile("BULLET4.BBS", std::string(1500, 'x'));
  board.WriteFile("BULLET4.CLR", "ansi 4");
  board.WriteFile("BIG.TXT", std::string(3000, 'y'));
}

SubcommandEnd Kesmor(const TempBoard& board, const std::vector<std::string>& arguments,
                     const std::vector<std::string>& settings) {
  return RunSubcommand(KESMOR_BINARY, board.board_path(), arguments, settings);
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

bool EndsWith(const std::string& text, const std::string& end) { return text.ends_with(end); }

std::vector<std::string> HistoryNames(const TempBoard& board) {
  std::vector<std::string> names;
  for (const auto& entry :
       std::filesystem::directory_iterator(board.board_path() / kHistoryDirectoryName)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST(HistoryMarkerTest, ADeleteOverTheByteBoundSaysSoAndLeavesAMarkerUndoStopsAt) {
  TempBoard board;
  WriteBoard(board);
  const std::vector<std::string> small = {"KESMOR_HISTORY=20,1K"};
  ASSERT_EQ(Kesmor(board, {"swap", "1", "2"}, small).status, 0);
  // BULLET4.BBS, BULLET4.CLR and KESMOR.DAT: 1500 + 6 + 640 bytes.
  const SubcommandEnd deleted = Kesmor(board, {"delete", "4"}, small);
  EXPECT_EQ(deleted.status, 0);
  EXPECT_EQ(deleted.errors,
            "kesmor: delete 4 cannot be undone: its 2.0 KiB are over the history's 1 KiB\n");
  EXPECT_EQ(deleted.out, "");
  EXPECT_FALSE(board.FileExists("BULLET4.BBS"));

  const std::vector<std::string> lines = Lines(Kesmor(board, {"history"}, small).out);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(lines[0].starts_with("2  ")) << lines[0];
  EXPECT_NE(lines[0].find("  delete 4  slots 4  0 bytes  "), std::string::npos) << lines[0];
  EXPECT_TRUE(EndsWith(lines[0], "  cannot be undone: its 2.0 KiB are over the history's 1 KiB"))
      << lines[0];
  EXPECT_TRUE(lines[1].starts_with("1  ")) << lines[1];
  EXPECT_NE(lines[1].find("  swap 1 2  "), std::string::npos) << lines[1];
  const std::string json = Kesmor(board, {"history", "--json"}, small).out;
  EXPECT_NE(json.find("\"undone_by\":null,\"unkept\":{\"bytes\":2146,\"bound\":1024}}"),
            std::string::npos)
      << json;
  // The marker keeps none of the delete's originals; the swap's entry keeps its own.
  for (const std::string& name : HistoryNames(board)) {
    EXPECT_TRUE(name == "entry-2-0" || name.starts_with("1-") || name.starts_with("entry-1-"))
        << name;
  }

  const SubcommandEnd undo = Kesmor(board, {"undo"}, small);
  EXPECT_EQ(undo.status, 65);
  EXPECT_EQ(undo.errors,
            "kesmor: entry 2 (delete 4) cannot be undone: its 2.0 KiB are over the history's 1 "
            "KiB: nothing undone\n");
  EXPECT_EQ(Kesmor(board, {"undo", "2"}, small).errors, undo.errors);
  EXPECT_EQ(Kesmor(board, {"check"}, small).status, 0);
}

TEST(HistoryMarkerTest, AnUndoOverTheByteBoundMarksTheEntryItTookBackUndone) {
  TempBoard board;
  WriteBoard(board);
  const std::vector<std::string> bound = {"KESMOR_HISTORY=20,2K"};
  ASSERT_EQ(Kesmor(board, {"swap", "1", "2"}, bound).status, 0);
  // The add keeps only the KESMOR.DAT it replaced; its undo keeps the new bulletin files.
  const SubcommandEnd add = Kesmor(board, {"add", "3", "Big", "BIG.TXT"}, bound);
  ASSERT_EQ(add.status, 0) << add.errors;
  EXPECT_EQ(add.errors, "");
  const SubcommandEnd undo = Kesmor(board, {"undo"}, bound);
  EXPECT_EQ(undo.status, 0) << undo.errors;
  EXPECT_EQ(undo.out, "undid entry 2: add 3 Big BIG.TXT\n");
  EXPECT_TRUE(undo.errors.starts_with("kesmor: undo cannot be undone: its ")) << undo.errors;
  EXPECT_TRUE(EndsWith(undo.errors, " are over the history's 2 KiB\n")) << undo.errors;
  EXPECT_FALSE(board.FileExists("BULLET3.BBS"));

  const std::vector<std::string> lines = Lines(Kesmor(board, {"history"}, bound).out);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_NE(lines[0].find("  undo  slots 3  0 bytes  undoes 2  cannot be undone: its "),
            std::string::npos)
      << lines[0];
  EXPECT_TRUE(EndsWith(lines[1], "  undone by 3")) << lines[1];
  const SubcommandEnd check = Kesmor(board, {"check"}, bound);
  EXPECT_EQ(check.status, 0) << check.out;
  // A bare undo goes on to the command before the add.
  const SubcommandEnd next = Kesmor(board, {"undo"}, bound);
  EXPECT_EQ(next.status, 0) << next.errors;
  EXPECT_EQ(next.out, "undid entry 1: swap 1 2\n");
  EXPECT_EQ(board.ReadFile("BULLET1.BBS"), "plain 1");
  // The marker's own unit cannot be done again.
  const SubcommandEnd redo = Kesmor(board, {"undo", "3"}, bound);
  EXPECT_EQ(redo.status, 65);
  EXPECT_TRUE(redo.errors.starts_with("kesmor: entry 3 (undo) cannot be undone: its "))
      << redo.errors;
}

}  // namespace
}  // namespace kesmor::testing
