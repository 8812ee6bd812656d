// `kesmor undo` as a script runs it: every changing subcommand taken back leaves the board as it
// was, byte for byte, with every file's mode and owner; an undo's own entry can be undone, which
// does the command again; the history keeps to its bounds; a file changed by hand since stops the
// undo; `history` tells each entry in one line or as JSON.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <iomanip>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "store/board_history.h"
#include "support/board_snapshot.h"
#include "support/headless.h"
#include "support/subcommand_run.h"

namespace kesmor::testing {
namespace {

// Runs the real program on temporary boards and checks undo and history by exit status, exact
// output and pictures of the directory. A test writes a new board, takes a picture, runs commands
// through one helper and compares a later picture with the first. Since each board starts without
// a history, entry numbers in the expected texts count from 1, and an undo takes a number as a
// command does. The order of the commands therefore fixes the numbers. Refusals are checked twice
// over: for their message, and for leaving board and, in several tests, history alone.
constexpr uid_t kOther = 65534;

// Slots 1, 2 and 4 in use with ANSI files (3 free for a pack to close, 20 free for an insert),
// old menus, sources NEWS.TXT and NEWS.ANS beside them, and modes other than the usual on some.
void WriteBoard(const TempBoard& board) {
  board.WriteFile("KESMOR.CFG", "Yes\r\nNo\r\nUndo test\r\n0;33;44\r\n0;30;47\r\n");
  board.WriteFile("KESMOR.DAT",
                  DataFileOf({"Bulletin 1", "Bulletin 2", std::string(30, '.'), "Bulletin 4"}));
  for (int n : {1, 2, 4}) {
    board.WriteFile("BULLET" + std::to_string(n) + ".BBS", "plain " + std::to_string(n));
    board.WriteFile("BULLET" + std::to_string(n) + ".CLR", "ansi " + std::to_string(n));
  }
  board.WriteFile("BULLETIN.BBS", "old plain menu");
  board.WriteFile("BULLETIN.CLR", "old ansi menu");
  board.WriteFile("NEWS.TXT", "news\r\n");
  board.WriteFile("NEWS.ANS", "\x1b[1mnews\x1b[0m\r\n");
  const std::filesystem::path path = board.board_path();
  // These modes differ between files that a swap exchanges, so an undo that wrote files back with
  // a default mode would show up in the comparison.
  EXPECT_EQ(::chmod((path / "BULLET1.BBS").c_str(), 0640), 0);
  EXPECT_EQ(::chmod((path / "BULLET2.CLR").c_str(), 0600), 0);
  EXPECT_EQ(::chmod((path / "KESMOR.DAT").c_str(), 0664), 0);
  EXPECT_EQ(::chmod((path / "BULLETIN.CLR").c_str(), 0660), 0);
}

// Gives the board and everything in it to the other user.
void GiveAway(const TempBoard& board) {
  for (const auto& entry : std::filesystem::directory_iterator(board.board_path())) {
    // lchown changes the entry itself and follows no link. The iterator does not go into
    // subdirectories, which is enough here because this runs before the first command has made a
    // history.
    EXPECT_EQ(::lchown(entry.path().c_str(), kOther, kOther), 0);
  }
  // The iterator does not give the directory itself, so it needs a call of its own.
  EXPECT_EQ(::chown(board.board_path().c_str(), kOther, kOther), 0);
}

// The settings are NAME=value strings for this one run. Nothing is remembered between calls, so a
// test that needs a bound on several commands passes it each time.
SubcommandEnd Kesmor(const TempBoard& board, const std::vector<std::string>& arguments,
                     const std::vector<std::string>& settings = {}) {
  return RunSubcommand(KESMOR_BINARY, board.board_path(), arguments, settings);
}

// The names in the board's history directory.
std::vector<std::string> HistoryNames(const TempBoard& board) {
  // The iterator throws if the directory does not exist, so callers first run a command that
  // leaves an entry. The names come in the order the directory gives them, unsorted.
  std::vector<std::string> names;
  for (const auto& entry :
       std::filesystem::directory_iterator(board.board_path() / kHistoryDirectoryName)) {
    names.push_back(entry.path().filename().string());
  }
  return names;
}

// The newline that ends the text adds no empty line: "a\nb\n" gives two lines, and empty text
// gives none.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The told text holds the whole standard output with its newline, and the command as the history
// words it: an argument with a space gets single quotes, as in 'Harbour news'.
struct RoundTrip {
  std::vector<std::string> command;
  std::string told;  // what undo says it undid
};

// Built at the first call and shared after that. The cases cover an add with and without an ANSI
// file, moves up and down, and a swap with a free slot; the last shows that a swap with --menus is
// a single entry, taken back by one undo.
const std::vector<RoundTrip>& RoundTrips() {
  static const std::vector<RoundTrip> trips = {
      {{"add", "3", "Harbour news", "NEWS.TXT", "NEWS.ANS"},
       "undid entry 1: add 3 'Harbour news' NEWS.TXT NEWS.ANS\n"},
      {{"add", "3", "News", "NEWS.TXT"}, "undid entry 1: add 3 News NEWS.TXT\n"},
      {{"insert", "2", "News", "NEWS.TXT"}, "undid entry 1: insert 2 News NEWS.TXT\n"},
      {{"revise", "1", "--description", "Rules"}, "undid entry 1: revise 1 --description Rules\n"},
      {{"revise", "1", "--plain", "NEWS.TXT"}, "undid entry 1: revise 1 --plain NEWS.TXT\n"},
      {{"delete", "1"}, "undid entry 1: delete 1\n"},
      {{"swap", "1", "20"}, "undid entry 1: swap 1 20\n"},
      {{"move", "1", "9"}, "undid entry 1: move 1 9\n"},
      {{"move", "4", "1"}, "undid entry 1: move 4 1\n"},
      {{"pack"}, "undid entry 1: pack\n"},
      {{"menus"}, "undid entry 1: menus\n"},
      {{"swap", "1", "2", "--menus"}, "undid entry 1: swap 1 2 --menus\n"},
  };
  return trips;
}

// Each command, then undo, on a fresh board: the board is back as it was.
void ExpectEachRoundTrip(bool given_away) {
  for (const RoundTrip& trip : RoundTrips()) {
    // Names the trip in any failure below, since all trips share these lines.
    SCOPED_TRACE(trip.told);
    TempBoard board;
    WriteBoard(board);
    if (given_away) GiveAway(board);
    // Has to follow GiveAway, or the picture would hold the old owners.
    const DirectorySnapshot before = SnapshotOf(board.board_path());
    const SubcommandEnd command = Kesmor(board, trip.command);
    ASSERT_EQ(command.status, 0) << command.errors;
    // A command that changed nothing would make the comparison after the undo pass without proving
    // anything. This is why the board starts with outdated menus: the menus command has something
    // to rewrite.
    ASSERT_NE(SnapshotOf(board.board_path()), before);
    const SubcommandEnd undo = Kesmor(board, {"undo"});
    EXPECT_EQ(undo.status, 0) << undo.errors;
    EXPECT_EQ(undo.out, trip.told);
    EXPECT_EQ(undo.errors, "");
    const DirectorySnapshot after = SnapshotOf(board.board_path());
    EXPECT_EQ(after, before);
    if (given_away) {
      for (const auto& [name, picture] : after) {
        // Compares with the id itself as well as with the earlier picture, and names the file that
        // has the wrong owner.
        EXPECT_EQ(picture.uid, kOther) << name;
        EXPECT_EQ(picture.gid, kOther) << name;
      }
    }
  }
}

TEST(UndoTest, EveryChangingCommandUndoneLeavesTheBoardAsItWas) { ExpectEachRoundTrip(false); }

TEST(UndoTest, RootUndoingOnAnotherUsersBoardLeavesEveryFileTheirs) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to work on another user's board";
  ExpectEachRoundTrip(true);
}

TEST(UndoTest, UndoingTheUndosEntryDoesTheCommandAgain) {
  TempBoard board;
  WriteBoard(board);
  const DirectorySnapshot before = SnapshotOf(board.board_path());
  ASSERT_EQ(Kesmor(board, {"swap", "1", "20"}).status, 0);
  const DirectorySnapshot swapped = SnapshotOf(board.board_path());
  ASSERT_EQ(Kesmor(board, {"undo"}).out, "undid entry 1: swap 1 20\n");
  ASSERT_EQ(SnapshotOf(board.board_path()), before);
  // The swap is entry 1 and its undo entry 2. The number is needed here: a bare undo passes over
  // undos and would find no command standing.
  const SubcommandEnd again = Kesmor(board, {"undo", "2"});
  EXPECT_EQ(again.status, 0) << again.errors;
  EXPECT_EQ(again.out, "undid entry 2: undo\n");
  EXPECT_EQ(SnapshotOf(board.board_path()), swapped);
}

TEST(UndoTest, RepeatedUndoGoesFurtherBackUntilNothingIsLeft) {
  TempBoard board;
  WriteBoard(board);
  const DirectorySnapshot before = SnapshotOf(board.board_path());
  ASSERT_EQ(Kesmor(board, {"add", "3", "News", "NEWS.TXT"}).status, 0);
  ASSERT_EQ(Kesmor(board, {"swap", "1", "2"}).status, 0);
  ASSERT_EQ(Kesmor(board, {"delete", "4"}).status, 0);
  // After the first undo the newest entry is number 4, the undo itself, yet the next bare undo
  // takes back entry 2. If undos counted as commands, the second run would bring the deletion back
  // instead of going further.
  for (const char* told : {"undid entry 3: delete 4\n", "undid entry 2: swap 1 2\n",
                           "undid entry 1: add 3 News NEWS.TXT\n"}) {
    const SubcommandEnd undo = Kesmor(board, {"undo"});
    EXPECT_EQ(undo.status, 0) << undo.errors;
    EXPECT_EQ(undo.out, told);
  }
  EXPECT_EQ(SnapshotOf(board.board_path()), before);
  const SubcommandEnd none = Kesmor(board, {"undo"});
  EXPECT_EQ(none.status, 65);
  EXPECT_EQ(none.out, "");
  EXPECT_EQ(none.errors,
            "kesmor: nothing to undo: every entry in the history is undone or an undo\n");
  EXPECT_EQ(SnapshotOf(board.board_path()), before);
}

TEST(UndoTest, TheHistoryKeepsTheNewestUnitsItIsAllowed) {
  TempBoard board;
  WriteBoard(board);
  const std::vector<std::string> two = {"KESMOR_HISTORY=2"};
  ASSERT_EQ(Kesmor(board, {"swap", "1", "2"}, two).status, 0);
  ASSERT_EQ(Kesmor(board, {"swap", "1", "20"}, two).status, 0);
  ASSERT_EQ(Kesmor(board, {"move", "4", "9"}, two).status, 0);
  // Three commands under a bound of two units leave entries 3 and 2. The numbers stay as they were
  // given and do not start again at 1 when the oldest entry goes.
  const std::vector<std::string> lines = Lines(Kesmor(board, {"history"}).out);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(lines[0].starts_with("3  ")) << lines[0];
  // The two spaces on either side are the column gaps, so the match covers the whole command and
  // not the start of a longer one.
  EXPECT_NE(lines[0].find("  move 4 9  "), std::string::npos) << lines[0];
  EXPECT_TRUE(lines[1].starts_with("2  ")) << lines[1];
  EXPECT_NE(lines[1].find("  swap 1 20  "), std::string::npos) << lines[1];
  for (const std::string& name : HistoryNames(board)) {
    // The listing alone would not show files left behind by the dropped entry. The dash ends the
    // number, so that names starting with 10 would not match.
    EXPECT_FALSE(name.starts_with("1-") || name.starts_with("entry-1-")) << name;
  }
}

TEST(UndoTest, WithTheHistoryOffThereIsNothingToUndo) {
  TempBoard board;
  WriteBoard(board);
  ASSERT_EQ(Kesmor(board, {"swap", "1", "2"}, {"KESMOR_HISTORY=0"}).status, 0);
  EXPECT_FALSE(board.FileExists(kHistoryDirectoryName));
  const DirectorySnapshot swapped = SnapshotOf(board.board_path());
  // Run without the setting, so the refusal comes from the missing history and not from its being
  // off. The check at the end shows that a refused undo does not create the directory either.
  const SubcommandEnd undo = Kesmor(board, {"undo"});
  EXPECT_EQ(undo.status, 65);
  EXPECT_EQ(undo.out, "");
  EXPECT_EQ(undo.errors, "kesmor: the board has no history: nothing to undo\n");
  EXPECT_EQ(SnapshotOf(board.board_path()), swapped);
  EXPECT_FALSE(board.FileExists(kHistoryDirectoryName));
}

TEST(UndoTest, WhileTheHistoryIsOffAnEntryKeptBeforeIsNotTakenBack) {
  TempBoard board;
  WriteBoard(board);
  ASSERT_EQ(Kesmor(board, {"swap", "1", "2"}).status, 0);
  const DirectorySnapshot swapped = SnapshotOf(board.board_path());
  const std::vector<std::string> kept = HistoryNames(board);
  // Here an entry does exist and could be undone; the setting alone stops it, and the names in the
  // history must stay the same.
  const SubcommandEnd undo = Kesmor(board, {"undo"}, {"KESMOR_HISTORY=0"});
  EXPECT_EQ(undo.status, 65);
  EXPECT_EQ(undo.errors,
            "kesmor: the history is off (KESMOR_HISTORY=0): undo needs it on: nothing undone\n");
  EXPECT_EQ(SnapshotOf(board.board_path()), swapped);
  EXPECT_EQ(HistoryNames(board), kept);
}

TEST(UndoTest, ABoundsValueNotOfTheFormIsRefusedBeforeAnythingChanges) {
  struct Case {
    std::string value;
    std::string line;
  };
  // One value is no number, one has a comma with no byte count, one has two letters after the
  // count, and one is a terminal control sequence, which the message must show as the text \x1b
  // and not as the raw byte.
  const Case cases[] = {
      {"lots",
       "kesmor: KESMOR_HISTORY is lots: it takes UNITS or UNITS,BYTES (K, M or G after BYTES), 0 "
       "for no history\n"},
      {"2,",
       "kesmor: KESMOR_HISTORY is 2,: it takes UNITS or UNITS,BYTES (K, M or G after BYTES), 0 "
       "for no history\n"},
      {"20,1KB",
       "kesmor: KESMOR_HISTORY is 20,1KB: it takes UNITS or UNITS,BYTES (K, M or G after BYTES), "
       "0 for no history\n"},
      {"\x1b[2J",
       "kesmor: KESMOR_HISTORY is \\x1b[2J: it takes UNITS or UNITS,BYTES (K, M or G after "
       "BYTES), 0 for no history\n"},
  };
  TempBoard board;
  WriteBoard(board);
  // Gives the undo below an entry it could take back, so that a wrongly accepted value would
  // change the board.
  ASSERT_EQ(Kesmor(board, {"swap", "1", "2"}).status, 0);
  const DirectorySnapshot before = SnapshotOf(board.board_path());
  const std::vector<std::string> history_before = HistoryNames(board);
  for (const Case& each : cases) {
    for (const std::vector<std::string>& command :
         std::vector<std::vector<std::string>>{{"swap", "1", "20"}, {"undo"}}) {
      SCOPED_TRACE(each.value + " " + command[0]);
      const SubcommandEnd run = Kesmor(board, command, {"KESMOR_HISTORY=" + each.value});
      // Status 64 marks the bad setting, unlike the 65 of an undo that the board or its history
      // refuses.
      EXPECT_EQ(run.status, 64);
      EXPECT_EQ(run.out, "");
      EXPECT_EQ(run.errors, each.line);
      EXPECT_EQ(SnapshotOf(board.board_path()), before);
      EXPECT_EQ(HistoryNames(board), history_before);
    }
  }
}

TEST(UndoTest, AFileChangedByHandSinceStopsTheUndoAndChangesNothing) {
  TempBoard board;
  WriteBoard(board);
  ASSERT_EQ(Kesmor(board, {"swap", "1", "2"}).status, 0);
  // After the swap this file holds "plain 2", 7 bytes; the added mark makes it 8, the two sizes in
  // the message.
  board.WriteFile("BULLET1.BBS", board.ReadFile("BULLET1.BBS") + "!");
  const std::filesystem::path history = board.board_path() / kHistoryDirectoryName;
  const DirectorySnapshot before = SnapshotOf(board.board_path());
  const DirectorySnapshot history_before = SnapshotOf(history);
  // Named by -C from the directory above, as the message shows it.
  const std::string name = board.board_path().filename().string();
  // Starting in the parent directory with a relative name makes the message begin with that name
  // instead of the full path.
  const SubcommandEnd undo =
      RunSubcommand(KESMOR_BINARY, board.board_path().parent_path(), {"-C", name, "undo"});
  EXPECT_EQ(undo.status, 65);
  EXPECT_EQ(undo.out, "");
  EXPECT_EQ(undo.errors,
            "kesmor: " + name +
                "/BULLET1.BBS has changed since entry 1 (swap 1 2): its size (7 bytes, now "
                "8): nothing undone\n");
  EXPECT_EQ(SnapshotOf(board.board_path()), before);
  EXPECT_EQ(SnapshotOf(history), history_before);
}

// The text between a line's start and its time, and from the time to its end.
struct HistoryLine {
  std::string before_time;
  std::string after_time;
};

std::string RegexQuoted(const std::string& text) {
  static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
  return std::regex_replace(text, special, R"(\$&)");
}

// The effective id is the one the program also runs under. Without an account name the number is
// expected in the history line.
std::string UserName() {
  const passwd* user = ::getpwuid(::geteuid());
  return user != nullptr ? user->pw_name : std::to_string(::geteuid());
}

// Seconds since the epoch of a "YYYY-MM-DD HH:MM:SS" time in UTC.
std::time_t UtcSeconds(const std::string& text) {
  std::tm parts{};
  std::istringstream in(text);
  in >> std::get_time(&parts, "%Y-%m-%d %H:%M:%S");
  // timegm reads the fields as UTC, where mktime would apply the local time zone of the test
  // machine.
  return ::timegm(&parts);
}

TEST(UndoTest, HistoryTellsEachEntryInOneLineNewestFirst) {
  TempBoard board;
  WriteBoard(board);
  // This and the time taken after the last command enclose every entry's time. The comparisons
  // allow equality, as whole seconds are compared and all commands may fall within one.
  const std::time_t start = std::time(nullptr);
  ASSERT_EQ(Kesmor(board, {"add", "3", "Harbour news", "NEWS.TXT"}).status, 0);
  ASSERT_EQ(Kesmor(board, {"delete", "4"}).status, 0);
  ASSERT_EQ(Kesmor(board, {"swap", "1", "3"}).status, 0);
  ASSERT_EQ(Kesmor(board, {"undo"}).status, 0);
  const std::time_t end = std::time(nullptr);

  // With the zone fixed, the printed times can be read back as UTC and set beside the JSON ones.
  const std::vector<std::string> utc = {"TZ=UTC"};
  const SubcommandEnd history = Kesmor(board, {"history"}, utc);
  EXPECT_EQ(history.status, 0) << history.errors;
  EXPECT_EQ(history.errors, "");
  // The 640 bytes of KESMOR.DAT in the lines below are 20 records of 30 characters with CR and LF;
  // the deletion adds 7 and 6 for its two files, which makes 653.
  const std::string user = "  " + UserName() + "  ";
  // Each slot by its description before the command. KESMOR.DAT is kept by each (640 bytes); a
  // swap's bulletin files stay on the board under other names, so they take nothing; delete 4 keeps
  // BULLET4.BBS (7) and BULLET4.CLR (6).
  const std::vector<HistoryLine> expected = {
      {"4  ", user + "undo  slots 1 \"Harbour news\", 3 \"Bulletin 1\"  640 bytes  undoes 3"},
      {"3  ",
       user + "swap 1 3  slots 1 \"Bulletin 1\", 3 \"Harbour news\"  640 bytes  undone by 4"},
      {"2  ", user + "delete 4  slots 4 \"Bulletin 4\"  653 bytes"},
      {"1  ", user + "add 3 'Harbour news' NEWS.TXT  slots 3 free  640 bytes"},
  };
  const std::vector<std::string> lines = Lines(history.out);
  // Must stop the test on a mismatch, because the loop uses one index for both lists.
  ASSERT_EQ(lines.size(), expected.size()) << history.out;
  std::vector<std::string> times;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // The time is the one part not known beforehand, so it is captured while the text around it
    // has to match exactly.
    const std::regex shape(RegexQuoted(expected[i].before_time) +
                           R"((\d{4}-\d\d-\d\d \d\d:\d\d:\d\d))" +
                           RegexQuoted(expected[i].after_time));
    std::smatch match;
    ASSERT_TRUE(std::regex_match(lines[i], match, shape)) << lines[i];
    times.push_back(match[1]);
    EXPECT_GE(UtcSeconds(match[1]), start) << lines[i];
    EXPECT_LE(UtcSeconds(match[1]), end) << lines[i];
  }

  const SubcommandEnd json = Kesmor(board, {"history", "--json"}, utc);
  EXPECT_EQ(json.status, 0) << json.errors;
  const std::vector<std::string> objects = Lines(json.out);
  // One line opens the object, four hold an entry each and one closes it, so entry i is on line i
  // + 1.
  ASSERT_EQ(objects.size(), 6u) << json.out;
  EXPECT_EQ(objects.front(), "{\"entries\":[");
  EXPECT_EQ(objects.back(), "]}");
  struct Fields {
    std::string number, what, slots, undoes, undone_by;
  };
  const Fields fields[] = {{"4", "undo", "1,3", "3", "null"},
                           {"3", "swap 1 3", "1,3", "null", "4"},
                           {"2", "delete 4", "4", "null", "null"},
                           {"1", "add 3 'Harbour news' NEWS.TXT", "3", "null", "null"}};
  // The .* parts pass over fields not checked here, and the last comma is optional because the
  // final entry has none. The re delimiter is needed since the pattern itself contains a
  // parenthesis followed by a quote, which would end a plain raw string.
  const std::regex object(
      R"re(\{"number":(\d+),"trusted":true,"time":"([^"]*)",.*"what":"((?:[^"\\]|\\.)*)",)re"
      R"re("slots":\[([\d,]*)\],.*"undoes":(\d+|null),"undone_by":(\d+|null)\},?)re");
  for (std::size_t i = 0; i < 4; ++i) {
    std::smatch match;
    ASSERT_TRUE(std::regex_match(objects[i + 1], match, object)) << objects[i + 1];
    EXPECT_EQ(match[1], fields[i].number);
    // The same moment as the line's, in UTC.
    std::string time = times[i];
    // The date fills positions 0 to 9, so position 10 is the space; with T there and Z at the end,
    // the line's time takes the JSON form.
    time[10] = 'T';
    EXPECT_EQ(match[2], time + "Z");
    EXPECT_EQ(match[3], fields[i].what);
    EXPECT_EQ(match[4], fields[i].slots);
    EXPECT_EQ(match[5], fields[i].undoes);
    EXPECT_EQ(match[6], fields[i].undone_by);
  }
}

}  // namespace
}  // namespace kesmor::testing
