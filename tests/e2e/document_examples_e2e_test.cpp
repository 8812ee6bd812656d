// The README's code blocks and the manual page's EXAMPLES, run as written: each shell block in a
// scratch home, a document's blocks in order as a reader would paste them, the full-screen
// program's in tmux. Every block says what it is in its info string (see doc/development.md), and
// one that is neither run here nor known to be run elsewhere fails. The new-board recipe gives a
// board check calls clean and every changing command accepts, its menus with the title and
// colours the recipe set.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/headless.h"
#include "support/source_documents.h"
#include "support/subcommand_run.h"
#include "support/tmux_session.h"

namespace kesmor::testing {
namespace {

namespace fs = std::filesystem;

// The one section whose root blocks are run, as root, by SharedBoardRecipeTest.
constexpr char kSharedBoardSection[] = "## A board several operators share";
// Where the package puts the demo board; the test's copy is the source tree's.
constexpr char kInstalledDemo[] = "/usr/share/kesmor/demo";

struct Document {
  std::string name;
  std::vector<DocumentBlock> blocks;
};

Document Readme() { return {"README.md", MarkdownBlocks(SourceFile("README.md"))}; }
Document ManualPage() { return {"doc/kesmor.1", ManualExamples(SourceFile("doc/kesmor.1"))}; }

// The block as the test runs it: the installed demo board's path made the source tree's.
std::string Runnable(const DocumentBlock& block) {
  std::string text = block.text;
  const std::string demo = KESMOR_DEMO_DIR;
  for (std::size_t at = text.find(kInstalledDemo); at != std::string::npos;
       at = text.find(kInstalledDemo, at + demo.size())) {
    text.replace(at, std::string(kInstalledDemo).size(), demo);
  }
  return text;
}

// Why a block is of no kind the test knows, or in no place its kind may be; empty when it is.
std::string Unknown(const DocumentBlock& block) {
  if (!block.problem.empty()) return block.problem;
  const std::vector<std::string>& classes = block.classes;
  const bool root = block.Is("root");
  if (root && block.section != kSharedBoardSection) {
    return "a root block outside \"" + std::string(kSharedBoardSection) + "\", which no test runs";
  }
  if (block.language == "sh") {
    if (classes.empty()) return "";
    if (classes.size() == 1 && (block.Is("keys") || block.Is("build") || root)) return "";
  } else if (block.language == "crontab") {
    if (classes.empty() || (classes.size() == 1 && root)) return "";
  } else if (block.language == "console" || block.language == "text") {
    if (classes.empty()) return "";
  }
  std::string info = block.language;
  for (const std::string& word : classes) info += " " + word;
  return "no block is \"" + info + "\": sh, sh keys, sh build, sh root, crontab, crontab root, " +
         "console or text";
}

TEST(DocumentExamplesTest, EveryBlockIsOfAKindThatIsRunOrNeedsNoRun) {
  for (const Document& document : {Readme(), ManualPage()}) {
    ASSERT_FALSE(document.blocks.empty()) << document.name << " has no blocks";
    for (const DocumentBlock& block : document.blocks) {
      if (block.language.empty() && block.line <= 4 && document.name == "README.md") continue;
      EXPECT_EQ(Unknown(block), "") << block.Where(document.name) << ":\n" << block.text;
    }
  }
  // The one block without an info string: the README's two commands at its top, the second the
  // test command CI runs.
  const std::vector<DocumentBlock> readme = Readme().blocks;
  ASSERT_FALSE(readme.empty());
  EXPECT_EQ(readme.front().line, 3);
  EXPECT_EQ(readme.front().language, "");
  std::istringstream top(readme.front().text);
  std::vector<std::string> commands;
  for (std::string line; std::getline(top, line);) commands.push_back(line);
  ASSERT_EQ(commands.size(), 2u) << readme.front().text;
  EXPECT_NE(commands[0].find("--target run"), std::string::npos) << commands[0];
  EXPECT_NE(SourceFile(".ci/run").find("\n" + commands[1] + "\n"), std::string::npos)
      << "CI does not run the README's test command: " << commands[1];
  int unmarked = 0;
  for (const DocumentBlock& block : readme) unmarked += block.language.empty() ? 1 : 0;
  EXPECT_EQ(unmarked, 1) << "every README block but the first has an info string";
}

// A scratch home for a reader: the built program first on PATH, nothing else of the test's
// environment (no LANG: the C locale, as cron has it).
class ReaderHome {
 public:
  ReaderHome() {
    fs::create_directories(bin());
    fs::create_symlink(KESMOR_BINARY, bin() / "kesmor");
  }
  const fs::path& path() const { return home_.path(); }

  // The environment a block runs in, as `env` arguments.
  std::string Environment() const {
    return "HOME=" + ShellQuoted(path().string()) + " PATH=" + ShellQuoted(bin().string()) +
           ":/usr/bin:/bin";
  }
  // The block's text in a file of its own, run by /bin/sh -e as a pasted block would be.
  fs::path Script(const std::string& text) {
    const fs::path script = work_.path() / ("block-" + std::to_string(++scripts_) + ".sh");
    std::ofstream(script) << text;
    return script;
  }
  // Runs a block to its end: its exit status, and what it printed in `said`.
  int Run(const std::string& text, std::string* said) {
    const fs::path script = Script(text);
    const fs::path out = work_.path() / "said";
    const int status = RunShell(path(), "exec env -i " + Environment() + " /bin/sh -e " +
                                            ShellQuoted(script.string()) + " >" +
                                            ShellQuoted(out.string()) + " 2>&1 </dev/null");
    *said = ReadBytes(out);
    return status;
  }

 private:
  fs::path bin() const { return work_.path() / "bin"; }

  TempDirectory home_;
  TempDirectory work_;  // the program's link and the scripts, outside the home
  int scripts_ = 0;
};

// Runs a block that ends in the full-screen program in tmux, until its main screen, then leaves
// with X (and N, should it ask about the menus).
::testing::AssertionResult RunAtTheKeys(ReaderHome& home, const std::string& text) {
  TmuxOptions options;
  options.directory = home.path();
  const fs::path script = home.Script(text);
  TmuxSession keys("exec env -i " + home.Environment() + " TERM=\"$TERM\" LC_ALL=C.UTF-8" +
                       " /bin/sh -e " + ShellQuoted(script.string()),
                   options);
  // The title screen takes a few seconds; a block that fails before the program ends at once.
  std::optional<int> status;
  bool shown = false;
  WaitUntil(
      [&] {
        shown = keys.Capture().find("OPTIONS:") != std::string::npos;
        status = keys.WaitForExit(std::chrono::milliseconds(0));
        return shown || status.has_value();
      },
      std::chrono::seconds(60));
  if (!shown) {
    return ::testing::AssertionFailure() << "no main screen; the pane shows:\n" << keys.Capture();
  }
  keys.SendText("X");
  bool asked = false;
  WaitUntil([&] {
    status = keys.WaitForExit(std::chrono::milliseconds(0));
    if (!status && !asked && keys.Capture().find("Y/N") != std::string::npos) {
      keys.SendText("N");
      asked = true;
    }
    return status.has_value();
  });
  if (status == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "the block ended with " << (status ? std::to_string(*status) : "nothing") << ":\n"
         << keys.Capture();
}

// Runs every block of the document that is run here, in order in one home; gives how many.
int RunDocument(const Document& document) {
  ReaderHome home;
  int run = 0;
  for (const DocumentBlock& block : document.blocks) {
    if (block.language != "sh" || block.Is("build") || block.Is("root")) continue;
    ++run;
    if (block.Is("keys")) {
      if (!TmuxSession::Available()) continue;
      EXPECT_TRUE(RunAtTheKeys(home, Runnable(block))) << block.Where(document.name);
      continue;
    }
    std::string said;
    EXPECT_EQ(home.Run(Runnable(block), &said), 0) << block.Where(document.name) << ":\n"
                                                   << block.text << "printed:\n"
                                                   << said;
  }
  return run;
}

TEST(DocumentExamplesTest, EveryShellBlockOfTheReadmeRunsAsWritten) {
  EXPECT_GE(RunDocument(Readme()), 4);
}

TEST(DocumentExamplesTest, EveryShellBlockOfTheManualsExamplesRunsAsWritten) {
  EXPECT_GE(RunDocument(ManualPage()), 4);
}

// The lines of a DOS text file, without their CR LF; a line without its CR comes back whole, LF
// and all, so that a comparison shows it.
std::vector<std::string> DosLines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t at = bytes.find('\n'); at != std::string::npos; at = bytes.find('\n', start)) {
    const bool crlf = at > start && bytes[at - 1] == '\r';
    lines.push_back(crlf ? bytes.substr(start, at - 1 - start)
                         : bytes.substr(start, at + 1 - start));
    start = at + 1;
  }
  if (start < bytes.size()) lines.push_back(bytes.substr(start));
  return lines;
}

TEST(DocumentExamplesTest, TheReadmesNewBoardIsCleanAndEveryChangingCommandAcceptsIt) {
  const DocumentBlock* recipe = nullptr;
  const std::vector<DocumentBlock> blocks = Readme().blocks;
  for (const DocumentBlock& block : blocks) {
    if (block.section == "## Your own board" && block.language == "sh" && block.classes.empty()) {
      recipe = &block;
      break;
    }
  }
  ASSERT_NE(recipe, nullptr) << "no sh block under \"## Your own board\"";
  ReaderHome home;
  std::string said;
  ASSERT_EQ(home.Run(Runnable(*recipe), &said), 0) << recipe->text << said;
  EXPECT_EQ(said, "") << "check finds the new board wanting";

  // Both files in the shape the program reads: CR LF after every line, twenty 30-dot lines.
  const fs::path board = home.path() / "board";
  ASSERT_TRUE(fs::is_regular_file(board / "KESMOR.DAT")) << "the recipe makes no ~/board";
  const std::string data = ReadBytes(board / "KESMOR.DAT");
  EXPECT_EQ(data.size(), 640u);
  EXPECT_EQ(DosLines(data), std::vector<std::string>(20, std::string(30, '.')));
  const std::string config = ReadBytes(board / "KESMOR.CFG");
  ASSERT_TRUE(config.ends_with("\r\n")) << config;
  const std::vector<std::string> settings = DosLines(config);
  ASSERT_EQ(settings.size(), 5u) << config;
  for (const std::string& setting : settings) {
    EXPECT_EQ(setting.find('\n'), std::string::npos) << "a line without its CR: " << setting;
  }

  const fs::path news = home.path() / "news.txt";
  std::ofstream(news, std::ios::binary) << "Harbour news.\r\n";
  const std::vector<std::vector<std::string>> commands = {
      {"add", "1", "First", news.string()},
      {"insert", "1", "Second", news.string()},
      {"revise", "2", "--description", "First, revised", "--plain", news.string()},
      {"swap", "1", "2"},
      {"move", "1", "3"},
      {"delete", "3"},
      {"pack"},
      {"menus"},
  };
  for (const std::vector<std::string>& command : commands) {
    const SubcommandEnd end = RunSubcommand(KESMOR_BINARY, board, command);
    EXPECT_EQ(end.status, 0) << command.front() << ": " << end.errors;
    EXPECT_EQ(end.errors, "") << command.front();
  }
  // The menus carry the title and, with ANSI files on, the frame colour the recipe set.
  const std::string menu = ReadBytes(board / "BULLETIN.BBS");
  EXPECT_NE(menu.find(settings[2]), std::string::npos) << "no title " << settings[2] << " in\n"
                                                       << menu;
  if (settings[0].find_first_of("Yy") != std::string::npos) {
    const std::string ansi_menu = ReadBytes(board / "BULLETIN.CLR");
    EXPECT_NE(ansi_menu.find(settings[2]), std::string::npos);
    EXPECT_NE(ansi_menu.find("\x1b[" + settings[3] + "m"), std::string::npos) << ansi_menu;
  }
  for (const std::vector<std::string>& command :
       std::vector<std::vector<std::string>>{{"undo"}, {"recover"}}) {
    const SubcommandEnd end = RunSubcommand(KESMOR_BINARY, board, command);
    EXPECT_EQ(end.status, 0) << command.front() << ": " << end.errors;
  }
  const SubcommandEnd check = RunSubcommand(KESMOR_BINARY, board, {"check"});
  EXPECT_EQ(check.status, 0) << check.out << check.errors;
  EXPECT_EQ(check.out, "");
}

}  // namespace
}  // namespace kesmor::testing
