// The bash completion file, run in bash against the built program: what it offers for a line, and
// the readline options it asks for.

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/headless.h"
#include "support/subcommand_run.h"
#include "support/tmux_session.h"

namespace kesmor {
namespace {

using testing::TempBoard;
using testing::TempDirectory;
using Words = std::vector<std::string>;

// Drives the completion function without a terminal: Complete writes a small bash script that sets
// the variables bash would set, calls _kesmor and prints what it did, then sorts that output into
// a Completed. The tests hold tables of command lines with the replies and readline options
// expected for each. Boards are real, and the used slots and undo entries come from running the
// built program, so PATH and the working directory matter as much as the words. One last test
// types into an interactive bash under tmux to see what readline makes of the replies.
const std::string kDots(30, '.');
// The two literals are joined by the preprocessor's neighbour rule, so KESMOR_SOURCE_DIR has to be
// defined as a quoted string.
const std::filesystem::path kScript = KESMOR_SOURCE_DIR "/tools/kesmor.bash-completion";

// The bash on PATH, or nothing.
std::string BashPath() {
  // getenv gives null when PATH is unset, and a stream cannot be built from that, hence the usual
  // two directories as a fallback.
  const char* path = std::getenv("PATH");
  std::stringstream directories(path != nullptr ? path : "/usr/bin:/bin");
  std::string directory;
  while (std::getline(directories, directory, ':')) {
    const std::string candidate = directory + "/bash";
    // An empty PATH entry means the current directory to a shell; here it is passed over, since it
    // would turn into "/bash".
    if (!directory.empty() && ::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return "";
}

// Makes one shell word of any text. Inside single quotes only the quote itself is special, so it
// closes the string, adds an escaped quote and opens it again: it's becomes 'it'\''s'. An empty
// text gives '', which still counts as a word.
std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// A word as it is typed, its spaces escaped with a backslash.
std::string Escaped(const std::string& text) {
  std::string escaped;
  for (char c : text) escaped += c == ' ' ? std::string("\\ ") : std::string(1, c);
  return escaped;
}

// What the completion did for one line: the compopt calls it made, and COMPREPLY.
struct Completed {
  // One entry per call, the arguments joined by blanks, as in "compopt -o nosort". Empty when the
  // completion asked for nothing.
  std::vector<std::string> compopt;
  // In the order the completion gave them, which matters for slots and undo entries; empty strings
  // are left out.
  std::vector<std::string> replies;
  // What bash, the completion and the programs it ran wrote on standard error. In real use that
  // would land in the middle of the line being typed.
  std::string errors;
};

// Runs _kesmor in `directory` for COMP_WORDS `words`, the cursor at the end of the last one.
// `line` is COMP_LINE when it is not the words joined by blanks (a word broken at '='). The built
// program's directory comes first on PATH; without `program_on_path` PATH holds nothing to run.
// compopt works only inside a real completion, so a function of the same name records its calls.
Completed Complete(const std::filesystem::path& directory, const Words& words,
                   std::string line = "", bool program_on_path = true) {
  // An empty last word leaves a trailing blank: {"kesmor", "show", ""} becomes "kesmor show ", the
  // line of someone who has typed a blank and is about to start the next word.
  if (line.empty()) {
    for (const std::string& word : words) line += (line.empty() ? "" : " ") + word;
  }
  std::string program_directory = std::filesystem::path(KESMOR_BINARY).parent_path().string();
  std::string script =
      "PATH=" +
      (program_on_path ? Quoted(program_directory) + ":$PATH" : std::string("/nonexistent")) +
      "\nsource " + Quoted(kScript.string()) +
      "\ncompopt() { printf 'compopt %s\\n' \"$*\"; }\nCOMP_WORDS=(";
  // Each word is quoted for the script so that it reaches COMP_WORDS exactly as typed, its own
  // backslashes and quotes included, which is how bash hands words to a completion function.
  for (const std::string& word : words) script += Quoted(word) + " ";
  // `words` must hold at least two entries: the last is the one being completed, and the one
  // before it is passed as the third argument, as bash does. The line --- then parts the compopt
  // calls, printed while _kesmor ran, from the replies.
  script += ")\nCOMP_CWORD=" + std::to_string(words.size() - 1) + "\nCOMP_LINE=" + Quoted(line) +
            "\nCOMP_POINT=${#COMP_LINE}\n"
            "_kesmor kesmor \"${COMP_WORDS[COMP_CWORD]}\" \"${COMP_WORDS[COMP_CWORD-1]}\"\n"
            "echo ---\nprintf '%s\\n' \"${COMPREPLY[@]}\"\n";
  // The two options keep the user's and the system's startup files from changing the result.
  const testing::SubcommandEnd end =
      testing::RunSubcommand(BashPath(), directory, {"--norc", "--noprofile", "-c", script});
  EXPECT_EQ(end.status, 0) << end.errors;
  Completed completed;
  completed.errors = end.errors;
  std::stringstream out(end.out);
  std::string each;
  bool replies = false;
  while (std::getline(out, each)) {
    if (each == "---") {
      replies = true;
    } else if (replies) {
      // printf with an empty array still prints one empty line, so without this test "no replies"
      // would read as one empty reply. Replies are taken by whole lines, which keeps "my file.txt"
      // in one piece.
      if (!each.empty()) completed.replies.push_back(each);
    } else {
      completed.compopt.push_back(each);
    }
  }
  return completed;
}

// For file names, whose order the tests leave open; slot numbers, subcommands and undo entries are
// compared unsorted.
std::vector<std::string> Sorted(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  return names;
}

// Plain numeric order: what is expected where a free slot will do as well, and where no used slot
// can be found out.
const Words kAllSlots = {"1",  "2",  "3",  "4",  "5",  "6",  "7",  "8",  "9",  "10",
                         "11", "12", "13", "14", "15", "16", "17", "18", "19", "20"};
// Slots 3, 7 and 12 of the board in use, then the free ones.
const Words kUsedFirst = {"3",  "7",  "12", "1",  "2",  "4",  "5",  "6",  "8",  "9",
                          "10", "11", "13", "14", "15", "16", "17", "18", "19", "20"};
// Without nosort readline sorts the candidates as text, which would put 10 before 2 and undo the
// used-first order.
const Words kNoSort = {"compopt -o nosort"};
// Tells readline the replies are file names, so that it does the quoting and adds the slash to a
// directory; the replies themselves stay unquoted.
const Words kFilenames = {"compopt -o filenames"};

// Skips its tests where bash is missing: GTEST_SKIP in SetUp keeps the test body from running.
class CompletionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (BashPath().empty()) GTEST_SKIP() << "no bash on PATH";
  }

  // A board using slots 3, 7 and 12.
  static void MakeBoard(const TempBoard& board) {
    board.WriteFile("KESMOR.CFG", "Y\r\nN\r\nOur board\r\n0;44;33\r\n0;47;30\r\n");
    // Slot N is at index N - 1, so indexes 2, 6 and 11 are slots 3, 7 and 12. Thirty dots, the
    // full width of a description, mark a slot as free.
    Words descriptions(12, kDots);
    descriptions[2] = "Three";
    descriptions[6] = "Seven";
    descriptions[11] = "Twelve";
    board.WriteFile("KESMOR.DAT", testing::DataFileOf(descriptions));
  }
};

TEST_F(CompletionTest, OffersTheSubcommandsAndTheOptionsOfEach) {
  // An empty directory, not a board: subcommands and options have to be offered without one.
  TempDirectory directory;
  struct {
    Words words;
    Words replies;
  } cases[] = {
      {{"kesmor", ""},
       {"list", "show", "check", "add", "insert", "revise", "delete", "swap", "move", "pack",
        "menus", "recover", "history", "undo"}},
      {{"kesmor", "s"}, {"show", "swap"}},
      {{"kesmor", "h"}, {"history"}},
      {{"kesmor", "-"}, {"-C", "--help", "--version"}},
      {{"kesmor", "-C", "somewhere", "-"}, {"-C"}},
      // A directory named like a subcommand is -C's value, not the subcommand.
      {{"kesmor", "-C", "list", "s"}, {"show", "swap"}},
      {{"kesmor", "list", "-"}, {"--json"}},
      {{"kesmor", "show", "2", "--"}, {"--ansi", "--raw"}},
      {{"kesmor", "check", "-"}, {"--json"}},
      {{"kesmor", "recover", "-"}, {"--wait"}},
      {{"kesmor", "history", "-"}, {"--json"}},
      {{"kesmor", "undo", "-"}, {"--wait"}},
      {{"kesmor", "revise", "1", "--"},
       {"--description", "--plain", "--ansi", "--menus", "--wait"}},
      {{"kesmor", "add", "1", "News", "--w"}, {"--wait"}},
      {{"kesmor", "menus", "--"}, {"--wait"}},
      // Values nothing can complete, and operands past the last.
      {{"kesmor", "revise", "1", "--description", ""}, {}},
      {{"kesmor", "pack", "--wait", ""}, {}},
      {{"kesmor", "add", "1", ""}, {}},
      {{"kesmor", "delete", "1", ""}, {}},
      {{"kesmor", "swap", "1", "2", ""}, {}},
      {{"kesmor", "history", ""}, {}},
      {{"kesmor", "undo", "3", ""}, {}},
      {{"kesmor", "undo", "--wait", ""}, {}},
  };
  // The replies are compared in order, and no readline option may be asked for. That holds for the
  // empty results too, where a stray "filenames" would show that the completion took the place for
  // a file's.
  for (const auto& c : cases) {
    const Completed completed = Complete(directory.path(), c.words);
    EXPECT_EQ(completed.replies, c.replies) << ::testing::PrintToString(c.words);
    EXPECT_EQ(completed.compopt, Words{}) << ::testing::PrintToString(c.words);
    EXPECT_EQ(completed.errors, "");
  }
}

TEST_F(CompletionTest, SlotNumbersComeWithTheUsedOnesFirstWhereAUsedSlotIsWanted) {
  TempBoard board;
  MakeBoard(board);
  // The place of a word is counted without options: --raw takes no value, so the next word is the
  // slot, while the 5 after --wait is its value and the slot is still to come. For the prefix "1"
  // the used 12 leads, then 1, 10, 11 and 13 to 19 follow. The target of move, both slots of swap,
  // and add and insert get plain order.
  struct {
    Words words;
    Words replies;
  } cases[] = {
      {{"kesmor", "show", ""}, kUsedFirst},
      {{"kesmor", "show", "--raw", ""}, kUsedFirst},
      {{"kesmor", "revise", ""}, kUsedFirst},
      {{"kesmor", "revise", "--wait", "5", ""}, kUsedFirst},
      {{"kesmor", "delete", ""}, kUsedFirst},
      {{"kesmor", "move", ""}, kUsedFirst},
      {{"kesmor", "delete", "1"},
       {"12", "1", "10", "11", "13", "14", "15", "16", "17", "18", "19"}},
      {{"kesmor", "move", "3", ""}, kAllSlots},
      {{"kesmor", "swap", ""}, kAllSlots},
      {{"kesmor", "swap", "7", ""}, kAllSlots},
      {{"kesmor", "add", ""}, kAllSlots},
      {{"kesmor", "insert", "--menus", ""}, kAllSlots},
      {{"kesmor", "add", "2"}, {"2", "20"}},
  };
  for (const auto& c : cases) {
    const Completed completed = Complete(board.board_path(), c.words);
    EXPECT_EQ(completed.replies, c.replies) << ::testing::PrintToString(c.words);
    EXPECT_EQ(completed.compopt, kNoSort) << ::testing::PrintToString(c.words);
    EXPECT_EQ(completed.errors, "");
  }
}

TEST_F(CompletionTest, TheUsedSlotsAreTheBoardsThatMinusCNames) {
  TempDirectory work;
  // The blank in this name puts one in the board's path, so the spellings below differ in how they
  // protect it.
  const std::filesystem::path base = work.path() / "our boards";
  std::filesystem::create_directory(base);
  TempBoard board(base);
  MakeBoard(board);
  const std::string path = board.board_path().string();
  // The completion gets the value of -C as typed, quotes and backslashes included, and has to undo
  // them before it can use the path. Used slots coming first prove that it reached the board;
  // plain order would mean that it did not.
  for (const std::string& given : {Escaped(path), "\"" + path + "\"", "'" + path + "'"}) {
    EXPECT_EQ(Complete(work.path(), {"kesmor", "-C", given, "show", ""}).replies, kUsedFirst)
        << given;
  }
  // The working directory is no board: its slots are all free.
  EXPECT_EQ(Complete(work.path(), {"kesmor", "show", ""}).replies, kAllSlots);
  // Nor is the board's directory the one used when -C names another.
  EXPECT_EQ(
      Complete(board.board_path(), {"kesmor", "-C", Escaped(work.path().string()), "show", ""})
          .replies,
      kAllSlots);
}

TEST_F(CompletionTest, WithoutTheProgramOrABoardItOffersEverySlotAndSaysNothing) {
  TempBoard board;
  MakeBoard(board);
  TempDirectory work;
  const std::string missing = (work.path() / "no such board").string();
  // In the first case the board is there but no program can be run to read it; in the second the
  // program runs but -C names a directory that does not exist. The empty third argument lets
  // Complete build the line itself.
  const Completed cases[] = {
      Complete(board.board_path(), {"kesmor", "show", ""}, "", false),
      Complete(work.path(), {"kesmor", "-C", Escaped(missing), "delete", ""}),
  };
  for (const Completed& completed : cases) {
    EXPECT_EQ(completed.replies, kAllSlots);
    EXPECT_EQ(completed.compopt, kNoSort);
    EXPECT_EQ(completed.errors, "");
  }
}

TEST_F(CompletionTest, UndoOffersTheEntriesItCanTakeNewestFirst) {
  TempDirectory work;
  TempBoard board(work.path());
  MakeBoard(board);
  // 1 swap 3 7, 2 swap 7 12, 3 the undo of 2, 4 swap 3 12, 5 swap 3 7: entry 2 is undone.
  for (const Words& arguments : std::vector<Words>{{"swap", "3", "7"},
                                                   {"swap", "7", "12"},
                                                   {"undo"},
                                                   {"swap", "3", "12"},
                                                   {"swap", "3", "7"}}) {
    // The entry numbers below depend on all five commands having worked, so one failure ends the
    // test.
    ASSERT_EQ(testing::RunSubcommand(KESMOR_BINARY, board.board_path(), arguments).status, 0)
        << ::testing::PrintToString(arguments);
  }
  const std::string given = Escaped(board.board_path().string());
  EXPECT_EQ(Complete(board.board_path(), {"kesmor", "undo", ""}).replies,
            (Words{"5", "4", "3", "1"}));
  // The 1 after --wait is its value; taken for the operand, it would leave nothing to offer, since
  // undo takes a single entry.
  EXPECT_EQ(Complete(work.path(), {"kesmor", "-C", given, "undo", "--wait", "1", ""}).replies,
            (Words{"5", "4", "3", "1"}));
  // The word typed so far narrows the entries as a prefix does, and of 5, 4, 3 and 1 only 1 begins
  // with it.
  EXPECT_EQ(Complete(board.board_path(), {"kesmor", "undo", "1"}).replies, Words{"1"});
  // An entry the program does not trust (others may write it) is not offered.
  for (const auto& each :
       std::filesystem::directory_iterator(board.board_path() / ".KESMOR.kesmor-history")) {
    // The dash after the number keeps the match to entry 4, so that a name beginning with entry-40
    // would not be taken.
    if (each.path().filename().string().starts_with("entry-4-")) {
      // perm_options::add sets this one bit and leaves the others; without it the call would
      // replace the whole mode.
      std::filesystem::permissions(each.path(), std::filesystem::perms::others_write,
                                   std::filesystem::perm_options::add);
    }
  }
  const Completed trusted = Complete(board.board_path(), {"kesmor", "undo", ""});
  // Only entry 4 drops out. The older entries 3 and 1 are still offered, so one untrusted entry
  // does not end the list.
  EXPECT_EQ(trusted.replies, (Words{"5", "3", "1"}));
  EXPECT_EQ(trusted.compopt, kNoSort);
  EXPECT_EQ(trusted.errors, "");
  // No history, no board, no program: nothing offered, nothing said.
  TempBoard fresh;
  MakeBoard(fresh);
  // A board with no history yet, a directory that only contains a board, and a board with history
  // but no program to read it. Unlike slots, which have a fixed range to fall back on, entries
  // have none, so the replies are empty.
  const Completed none[] = {
      Complete(fresh.board_path(), {"kesmor", "undo", ""}),
      Complete(work.path(), {"kesmor", "undo", ""}),
      Complete(board.board_path(), {"kesmor", "undo", ""}, "", false),
  };
  for (const Completed& completed : none) {
    EXPECT_EQ(completed.replies, Words{});
    EXPECT_EQ(completed.errors, "");
  }
}

// Adds a directory with two files and a subdirectory. "my file.txt" and "my dir" share a
// beginning, which lets the tests tell files from directories and check names with blanks.
class FileCompletionTest : public CompletionTest {
 protected:
  void SetUp() override {
    CompletionTest::SetUp();
    // The stream is a temporary, closed at the end of the statement, so the file is complete
    // before bash looks for it.
    std::ofstream(work_.path() / "my file.txt") << "plain\n";
    std::ofstream(work_.path() / "news.ans") << "ansi\n";
    std::filesystem::create_directory(work_.path() / "my dir");
  }
  TempDirectory work_;
};

TEST_F(FileCompletionTest, FileNamesWithSpacesComeWholeWhereAFileIsTaken) {
  struct {
    Words words;
    std::string line;
    Words replies;
  } cases[] = {
      {{"kesmor", "add", "1", "News", "my\\ f"}, "", {"my file.txt"}},
      {{"kesmor", "add", "1", "News", "\"my f"}, "", {"my file.txt"}},
      {{"kesmor", "add", "1", "News", "'my f"}, "", {"my file.txt"}},
      {{"kesmor", "add", "1", "News", "my"}, "", {"my dir", "my file.txt"}},
      {{"kesmor", "insert", "1", "News", "plain.txt", "n"}, "", {"news.ans"}},
      {{"kesmor", "insert", "--wait", "3", "1", "News", "my\\ f"}, "", {"my file.txt"}},
      {{"kesmor", "revise", "1", "--plain", "my\\ f"}, "", {"my file.txt"}},
      {{"kesmor", "revise", "1", "--ansi", ""}, "", {"my dir", "my file.txt", "news.ans"}},
      // The shell's words break at '=': readline replaces what follows it.
      {{"kesmor", "revise", "1", "--plain", "=", "my\\ f"},
       "kesmor revise 1 --plain=my\\ f",
       {"my file.txt"}},
      {{"kesmor", "revise", "1", "--ansi", "="},
       "kesmor revise 1 --ansi=",
       {"my dir", "my file.txt", "news.ans"}},
  };
  for (const auto& c : cases) {
    const Completed completed = Complete(work_.path(), c.words, c.line);
    EXPECT_EQ(Sorted(completed.replies), c.replies) << ::testing::PrintToString(c.words);
    EXPECT_EQ(completed.compopt, kFilenames) << ::testing::PrintToString(c.words);
  }
  // show's --ansi takes no file: the slot follows it. The description's place takes no file.
  EXPECT_EQ(Complete(work_.path(), {"kesmor", "show", "--ansi", ""}).replies, kAllSlots);
  // "my" would match two names in this directory, so an empty result shows that the place was
  // recognised as the description's.
  const Completed description = Complete(work_.path(), {"kesmor", "add", "1", "my"});
  EXPECT_EQ(description.replies, Words{});
  EXPECT_EQ(description.compopt, Words{});
}

TEST_F(FileCompletionTest, MinusCCompletesDirectoriesOnlyWithNoSpaceAfter) {
  // Bare, with an open quote, and with an escaped blank at the end. The first two would also match
  // "my file.txt", which must not be offered because it is no directory.
  for (const char* typed : {"my", "\"my", "my\\ "}) {
    const Completed completed = Complete(work_.path(), {"kesmor", "-C", typed});
    EXPECT_EQ(completed.replies, Words{"my dir"}) << typed;
    // Both options go in one call. nospace keeps readline from ending the word, so a path can be
    // typed on after the slash.
    EXPECT_EQ(completed.compopt, Words{"compopt -o filenames -o nospace"}) << typed;
  }
}

TEST_F(CompletionTest, IsTheCompletionOfKesmor) {
  TempDirectory directory;
  // complete -p prints the registration as bash holds it. The exact match also shows that no -o
  // option is set for good: readline options are asked for call by call through compopt.
  const testing::SubcommandEnd end =
      testing::RunSubcommand(BashPath(), directory.path(),
                             {"--norc", "--noprofile", "-c",
                              "source " + Quoted(kScript.string()) + "; complete -p kesmor"});
  EXPECT_EQ(end.out, "complete -F _kesmor kesmor\n");
  EXPECT_EQ(end.errors, "");
}

// The same in an interactive bash, where readline quotes what it inserts and marks directories.
TEST_F(FileCompletionTest, ReadlineInsertsTheNamesQuotedAndTheDirectoryWithASlash) {
  if (!testing::TmuxSession::Available()) GTEST_SKIP() << "no tmux";
  TempBoard board;
  MakeBoard(board);
  // The name does not begin with "my", so this file adds no candidate to the completions typed
  // below.
  const std::filesystem::path rc = work_.path() / "rc";
  std::ofstream(rc) << "PS1='$ '\nPATH="
                    << Quoted(std::filesystem::path(KESMOR_BINARY).parent_path().string())
                    << ":$PATH\nsource " << Quoted(kScript.string()) << "\n";
  testing::TmuxOptions options;
  // Readline gives each slot a cell of four columns, the longest number and two blanks, so all 20
  // take 80 columns and the list at the end stays on one row.
  options.columns = 100;
  options.directory = work_.path();
  // Keeps the user's own key bindings and readline settings out; HISTFILE does the same for the
  // shell history.
  options.environment.emplace_back("INPUTRC", "/dev/null");
  options.environment.emplace_back("HISTFILE", "/dev/null");
  testing::TmuxSession session(
      Quoted(BashPath()) + " --noprofile --rcfile " + Quoted(rc.string()) + " -i", options);
  // Text sent before the prompt is there could arrive before readline is reading, so the typing
  // waits for it.
  ASSERT_TRUE(session.WaitForText("$ "));
  // The file name, then the space readline puts after a whole word; the directory, then no space.
  session.SendText("kesmor add 1 News my\\ f");
  session.SendKey("Tab");
  // The # marks where the cursor stood after the completion: a blank before it means that readline
  // ended the word, none that it left it open.
  session.SendText("#");
  ASSERT_TRUE(session.WaitForText("$ kesmor add 1 News my\\ file.txt #"));
  // Clears the line, so the command is never run and the next one starts from an empty prompt.
  session.SendKey("C-u");
  session.SendText("kesmor -C my");
  session.SendKey("Tab");
  session.SendText("#");
  ASSERT_TRUE(session.WaitForText("$ kesmor -C my\\ dir/#"));
  session.SendKey("C-u");
  // Listed as given, the used slots first.
  session.SendText("kesmor -C " + Escaped(board.board_path().string()) + " delete ");
  session.SendKey("Tab");
  // The used slots share no beginning to insert, so the first Tab changes nothing and the second
  // makes readline list the candidates.
  session.SendKey("Tab");
  EXPECT_TRUE(session.WaitForText("3   7   12  1   2   4   5   6   8   9   10  11  13  14  15"));
}

}  // namespace
}  // namespace kesmor
