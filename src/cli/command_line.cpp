// The command line taken apart by each subcommand's rules, its help, and the subcommand run.
#include "cli/command_line.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "base/printable_name.h"
#include "base/program_end.h"
#include "board/bulletin_table.h"
#include "board/history_setting.h"
#include "cli/board_change.h"
#include "cli/board_check.h"
#include "cli/board_history_command.h"
#include "cli/board_listing.h"
#include "cli/bulletin_view.h"
#include "cli/outside_text.h"
#include "cli/subcommand.h"
#include "cli/subcommand_output.h"
#include "platform/terminal_signals.h"

namespace kesmor {
namespace {

// The help's text before and after its lines of the subcommands (SubcommandRule::line).
constexpr std::string_view kHelpHead =
    "Usage: kesmor\n"
    "       kesmor [-C DIR] SUBCOMMAND [OPTIONS] [ARGUMENTS]\n"
    "       kesmor --help | --version\n"
    "\n"
    "Keeps the twenty bulletins of a bulletin board in order and writes the bulletin menus\n"
    "BULLETIN.BBS and BULLETIN.CLR. Run it in the board directory: it reads KESMOR.CFG and\n"
    "KESMOR.DAT there, and every file it uses lies there. Without arguments it shows the board\n"
    "full screen.\n"
    "\n"
    "Keys: A add, I insert, R revise, D delete, S swap, M move, P pack, C create the menus,\n"
    "X exit. Ctrl+C ends it at once without saving.\n"
    "\n"
    "Subcommands, for scripts: they need no terminal and work on the board directory, or on\n"
    "the one -C DIR names, each as its key would.\n";

constexpr std::string_view kHelpTail =
    "The changing ones take --wait SECONDS (wait that long, 60 or 0.5, for a board another\n"
    "program holds), and all but menus, recover and undo --menus (write the menus with the\n"
    "command, in its unit). ANSI defaults to PLAIN; a DESCRIPTION, in the locale's character\n"
    "set, is at most 30 characters of code page 437. Put -- before an argument that starts\n"
    "with a dash.\n"
    "Every command that changes the board, at the keys too, is kept in its history for undo:\n"
    "the newest 20, at most 64 MiB of originals. KESMOR_HISTORY=UNITS or UNITS,BYTES (K, M\n"
    "or G after BYTES) sets them, for every subcommand and the keys; 0 alone keeps none, a 0\n"
    "in a pair is refused.\n"
    "SUBCOMMAND --help tells what it takes.\n"
    "\n"
    "Exit status: 0 done, 1 check found something, 64 wrong arguments, 65 the board refused\n"
    "the command (undo: nothing to undo, or a file changed since), 66 a source file cannot\n"
    "be read, 69 the board's file system offers no locks, 72 the board directory cannot be\n"
    "opened, 74 a file command failed and was put back, 75 the board is in use, 255 a signal\n"
    "ended it (one line says whether the command was done); a runtime error ends with its\n"
    "DOS error number.\n"
    "\n"
    "It needs a terminal of at least 80 x 25 that can address the cursor. See kesmor(1).\n";

// Writes by length, so the view needs no terminating null, and flushes at once, so the text does
// not wait in the stream's buffer while later work runs.
void Put(std::FILE* stream, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fflush(stream);
}

// An option a subcommand takes: its name, the name of the value that follows it (empty when none
// does) and what it does, for the subcommand's help.
struct OptionRule {
  // With its dashes, as typed: FindOption compares it with the argument up to any '='.
  std::string_view name;
  // More than help text: when it is not empty, Parse takes the next argument as the value; when it
  // is empty, Parse refuses "--name=value".
  std::string_view value;
  std::string_view meaning;
};

constexpr OptionRule kMenusOption = {"--menus", "",
                                     "write the menu files with the command, in its own unit"};
constexpr OptionRule kWaitOption = {"--wait", "SECONDS",
                                    "wait that long (60, 0.5) for a board another program holds"};
constexpr OptionRule kChangeOptions[] = {kMenusOption, kWaitOption};
constexpr OptionRule kReviseOptions[] = {
    kMenusOption,
    kWaitOption,
    {"--description", "TEXT", "the new description, at most 30 characters of code page 437"},
    {"--plain", "FILE", "the new plain bulletin, installed with its header"},
    {"--ansi", "FILE", "the new ANSI bulletin, installed with its header"}};
constexpr OptionRule kMenusOptions[] = {kWaitOption};
constexpr OptionRule kListOptions[] = {
    {"--json", "", "one JSON object, the descriptions in UTF-8"}};
constexpr OptionRule kCheckOptions[] = {{"--json", "", "one JSON object, names in UTF-8"}};
constexpr OptionRule kHistoryOptions[] = {
    {"--json", "", "one JSON object, descriptions and names in UTF-8"}};
// Here --ansi is a flag, while revise's --ansi takes a file. The two do not clash because an
// option is looked up in its own subcommand's list.
constexpr OptionRule kShowOptions[] = {
    {"--ansi", "", "the ANSI file instead of the plain one"},
    {"--raw", "", "the bytes as stored, unfiltered (refused on a terminal)"}};

// Chooses the branch of RunParsed. The subcommands that alter the board share kChange and differ
// by their verb.
enum class Kind { kList, kShow, kCheck, kChange, kHistory };

// One subcommand: its name, the operands it takes (at least, at most; the first `numbers` of them
// slot numbers), its options, its line of the help and, for the changing ones, the session's verb.
struct SubcommandRule {
  std::string_view name;
  std::string_view operands;
  // Parse enforces least and most, both inclusive: add has 3 and 4, so its ANSI file may be left
  // out.
  std::size_t least;
  std::size_t most;
  // Must not exceed least, since ReadChange reads that many operands without looking at the count,
  // nor 2, since a BoardChange takes a first and a second slot.
  std::size_t numbers;
  std::span<const OptionRule> options;
  Kind kind;
  // Read for Kind::kChange alone; the rows of other kinds carry kMenus as a filler.
  BoardChange::Verb verb;
  // Complete lines with their newlines, put unchanged into both the whole help and the
  // subcommand's own.
  std::string_view line;
};

constexpr SubcommandRule kSubcommands[] = {
    {"list", "", 0, 0, 0, kListOptions, Kind::kList, BoardChange::Verb::kMenus,
     "  list [--json]                       the twenty slots and their files\n"},
    {"show", "N", 1, 1, 1, kShowOptions, Kind::kShow, BoardChange::Verb::kMenus,
     "  show N [--ansi] [--raw]             a bulletin as a caller's terminal shows it\n"},
    {"check", "", 0, 0, 0, kCheckOptions, Kind::kCheck, BoardChange::Verb::kMenus,
     "  check [--json]                      what is wrong on the board, each with what clears\n"
     "                                      it; changes nothing (--json: one JSON object)\n"},
    {"add", "N DESCRIPTION PLAIN [ANSI]", 3, 4, 1, kChangeOptions, Kind::kChange,
     BoardChange::Verb::kAdd,
     "  add N DESCRIPTION PLAIN [ANSI]      a new bulletin in the free slot N\n"},
    {"insert", "N DESCRIPTION PLAIN [ANSI]", 3, 4, 1, kChangeOptions, Kind::kChange,
     BoardChange::Verb::kInsert,
     "  insert N DESCRIPTION PLAIN [ANSI]   a new bulletin at N, the slots from N on moved up\n"},
    {"revise", "N", 1, 1, 1, kReviseOptions, Kind::kChange, BoardChange::Verb::kRevise,
     "  revise N [--description TEXT] [--plain FILE] [--ansi FILE]\n"
     "                                      what is given replaces slot N's; the rest stays\n"},
    {"delete", "N", 1, 1, 1, kChangeOptions, Kind::kChange, BoardChange::Verb::kDelete,
     "  delete N                            removes the bulletin in slot N\n"},
    {"swap", "A B", 2, 2, 2, kChangeOptions, Kind::kChange, BoardChange::Verb::kSwap,
     "  swap A B                            exchanges two slots\n"},
    {"move", "A B", 2, 2, 2, kChangeOptions, Kind::kChange, BoardChange::Verb::kMove,
     "  move A B                            takes slot A's bulletin to B\n"},
    {"pack", "", 0, 0, 0, kChangeOptions, Kind::kChange, BoardChange::Verb::kPack,
     "  pack                                closes the gaps between the bulletins\n"},
    {"menus", "", 0, 0, 0, kMenusOptions, Kind::kChange, BoardChange::Verb::kMenus,
     "  menus                               writes BULLETIN.BBS (and BULLETIN.CLR)\n"},
    {"recover", "", 0, 0, 0, kMenusOptions, Kind::kChange, BoardChange::Verb::kRecover,
     "  recover                             finishes or rolls back what a stopped run left\n"},
    {"history", "", 0, 0, 0, kHistoryOptions, Kind::kHistory, BoardChange::Verb::kMenus,
     "  history [--json]                    the commands the board keeps to undo, newest first,\n"
     "                                      each with the bulletins it touched as they were\n"},
    {"undo", "[ENTRY]", 0, 1, 0, kMenusOptions, Kind::kChange, BoardChange::Verb::kUndo,
     "  undo [ENTRY]                        takes back the newest command kept that is no undo\n"
     "                                      and not undone, the menus written after it with it\n"
     "                                      (ENTRY: that entry alone; an undo's entry does its\n"
     "                                      command again)\n"},
};

// The whole help: what the program is, every subcommand's line, the options and the statuses.
std::string Help() {
  std::string help(kHelpHead);
  for (const SubcommandRule& rule : kSubcommands) help += rule.line;
  help += kHelpTail;
  return help;
}

// One column of the subcommand's help, padded to where the meanings start.
std::string Padded(std::string text) {
  constexpr std::size_t kMeaningColumn = 38;
  // Keeps at least one space after the text, however long it is: "  --wait SECONDS" has 16
  // characters and is filled to 38, while a text of 38 or more grows by one. An empty text gives
  // 38 spaces, the indent of a continuation line.
  text.resize(std::max(text.size() + 1, kMeaningColumn), ' ');
  return text;
}

// A subcommand's help: its form, its line of the whole help, and what each option does.
std::string SubcommandHelp(const SubcommandRule& rule) {
  std::string help = "Usage: kesmor [-C DIR] " + std::string(rule.name);
  if (!rule.operands.empty()) help += " " + std::string(rule.operands);
  if (!rule.options.empty()) help += " [OPTIONS]";
  help += "\n\n" + std::string(rule.line) + "\nOptions:\n";
  for (const OptionRule& option : rule.options) {
    std::string form = "  " + std::string(option.name);
    if (!option.value.empty()) form += " " + std::string(option.value);
    help += Padded(form) + std::string(option.meaning) + "\n";
  }
  // -C and --help are handled by Parse itself and stand in no option list, so their help is added
  // by hand.
  help += Padded("  -C DIR") + "work on the board in DIR, not the current directory (given\n" +
          Padded("") + "before the subcommand)\n";
  help += Padded("  --help") + "this text\n";
  return help;
}

// The command line taken apart by the rules.
struct Parsed {
  const SubcommandRule* rule = nullptr;
  std::filesystem::path directory;
  bool directory_given = false;
  std::vector<std::string> operands;
  std::map<std::string, std::string, std::less<>> options;
  // The operands and the options' names in the order given (an option's name with its flag).
  struct Given {
    bool option;
    std::string text;
  };
  std::vector<Given> order;
  bool help = false;  // --help after the subcommand: its help, nothing else
};

// Matches the whole name, with no abbreviations and case kept; null when there is none.
const SubcommandRule* FindSubcommand(std::string_view name) {
  for (const SubcommandRule& rule : kSubcommands) {
    if (rule.name == name) return &rule;
  }
  return nullptr;
}

// Null when this subcommand does not take the option, even if another one does.
const OptionRule* FindOption(const SubcommandRule& rule, std::string_view name) {
  for (const OptionRule& option : rule.options) {
    if (option.name == name) return &option;
  }
  return nullptr;
}

std::string Parse(std::span<const char* const> arguments, Parsed& parsed) {
  bool operands_only = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view argument = arguments[i];
    const bool option = !operands_only && argument.size() > 1 && argument[0] == '-';
    if (!option) {
      if (parsed.rule == nullptr) {
        parsed.rule = FindSubcommand(argument);
        if (parsed.rule == nullptr) return "unknown subcommand '" + PrintableName(argument) + "'";
      } else {
        parsed.operands.emplace_back(argument);
        parsed.order.push_back({false, std::string(argument)});
      }
      continue;
    }
    if (argument == "--") {
      if (parsed.rule == nullptr) return "a subcommand comes before --";
      operands_only = true;
      continue;
    }
    if (argument == "-C") {
      if (parsed.rule != nullptr) return "-C DIR comes before the subcommand";
      if (i + 1 == arguments.size() || *arguments[i + 1] == '\0') return "-C needs a directory";
      parsed.directory = arguments[++i];
      parsed.directory_given = true;
      continue;
    }
    if (parsed.rule == nullptr) {
      // Alone they answered already (HandleCommandLine).
      if (argument == "--help" || argument == "--version") {
        return std::string(argument) + " takes no other arguments";
      }
      return "unknown option '" + PrintableName(argument) + "'";
    }
    if (argument == "--help") {
      parsed.help = true;
      return "";
    }
    std::string_view name = argument;
    std::optional<std::string_view> value;
    if (const std::size_t equals = argument.find('='); equals != std::string_view::npos) {
      name = argument.substr(0, equals);
      value = argument.substr(equals + 1);
    }
    const OptionRule* rule = FindOption(*parsed.rule, name);
    if (rule == nullptr) {
      return std::string(parsed.rule->name) + " takes no option '" + PrintableName(name) + "'";
    }
    if (!rule->value.empty() && !value) {
      if (i + 1 == arguments.size()) return std::string(name) + " needs a value";
      value = arguments[++i];
    }
    if (rule->value.empty() && value) return std::string(name) + " takes no value";
    if (parsed.options.count(name) != 0) return std::string(name) + " is given twice";
    parsed.options.emplace(std::string(name), std::string(value.value_or("")));
    parsed.order.push_back({true, std::string(name)});
  }
  if (parsed.rule == nullptr) return "no subcommand";
  const SubcommandRule& rule = *parsed.rule;
  if (parsed.operands.size() < rule.least || parsed.operands.size() > rule.most) {
    std::string form = std::string(rule.name);
    if (!rule.operands.empty()) form += " " + std::string(rule.operands);
    return "usage: kesmor " + form;
  }
  return "";
}

// A slot number as given: its value, or nothing when it is not a decimal number at all. A number
// too large for an int counts as 0 (no slot).
std::optional<int> ReadNumber(std::string_view text) {
  // Checked by hand because from_chars would accept a leading minus and stop quietly at trailing
  // letters. Leading zeros pass: "007" is 7.
  if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos)
    return std::nullopt;
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // With digits alone, what can still fail is the range: "99999999999" does not fit an int and
  // gives 0, which the callers refuse as below 1.
  if (error != std::errc() || end != text.data() + text.size()) return 0;
  return value;
}

// Seconds as given, digits with at most one point among them ("60", "0.3"), as milliseconds (the
// digits past the third after the point dropped, a value past a day's kept past it); nothing for
// any other text: no sign, space, exponent or hexadecimal, as for a slot number.
std::optional<std::chrono::milliseconds> ReadSeconds(std::string_view text) {
  const std::size_t point = text.find('.');
  // Without a point, find gives npos and substr takes the whole text.
  const std::string_view whole = text.substr(0, point);
  const std::string_view fraction =
      point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
  auto digits = [](std::string_view part) {
    return !part.empty() && part.find_first_not_of("0123456789") == std::string_view::npos;
  };
  // Digits are needed on both sides of a point, so "5." and ".5" are refused; "1.2.3" fails
  // because its fraction still holds a point.
  if (!digits(whole) || (point != std::string_view::npos && !digits(fraction))) {
    return std::nullopt;
  }
  // In milliseconds, far above a day's 86,400,000, so that ReadChange refuses a capped value;
  // capping at each digit keeps the multiplication by ten from overflowing, however many digits
  // come.
  constexpr long long kPastADay = 1'000'000'000'000;
  long long milliseconds = 0;
  for (char digit : whole) {
    // The sum is in milliseconds from the first digit on: "60" goes 6000, then 60000.
    milliseconds = std::min(milliseconds * 10 + (digit - '0') * 1000LL, kPastADay);
  }
  // The worth of the first digit after the point. "0.25" gives 2 * 100 + 5 * 10 = 250; after three
  // digits the scale falls to 0 and ends the loop, so "0.1239" gives 123.
  long long scale = 100;
  for (std::size_t i = 0; i < fraction.size() && scale > 0; ++i, scale /= 10) {
    milliseconds += (fraction[i] - '0') * scale;
  }
  return std::chrono::milliseconds(milliseconds);
}

// Reads a slot number of the board into n. Gives 0, or the status to end with after writing its
// line: kUsage for what is no number or no slot's.
int ReadSlot(const std::string& text, int& n, std::FILE* errors) {
  const std::optional<int> number = ReadNumber(text);
  if (!number) {
    Put(errors, "kesmor: not a slot number: " + PrintableName(text) + "\n");
    return exit_status::kUsage;
  }
  // Also catches the 0 that ReadNumber gives for a number too large, so such a number is reported
  // as a missing slot and not as malformed.
  if (*number < 1 || *number > kSlotCount) {
    Put(errors, "kesmor: there is no slot " + PrintableName(text) + ": the slots are 1 to 20\n");
    return exit_status::kUsage;
  }
  // Written on success alone; after a failure n is as the caller left it.
  n = *number;
  return 0;
}

// Reads the slot numbers, description and file names into the change. Gives the status to end
// with and writes its line, or 0.
int ReadChange(const Parsed& parsed, BoardChange& change, std::FILE* errors) {
  // Writes the line and hands the status back, so that a caller can do both in one return.
  auto fail = [errors](int status, const std::string& problem) {
    Put(errors, "kesmor: " + problem + "\n");
    return status;
  };
  const SubcommandRule& rule = *parsed.rule;
  change.verb = rule.verb;
  const std::vector<std::string>& operands = parsed.operands;
  // Ends up at the first operand after the slot numbers: 1 for add and insert, 2 for swap and
  // move.
  std::size_t next = 0;
  for (std::size_t k = 0; k < rule.numbers; ++k) {
    if (const int status = ReadSlot(operands[next], k == 0 ? change.first : change.second, errors))
      return status;
    ++next;
  }
  const Charset charset = LocaleCharset();
  // Gives the description in code page 437, or nothing after writing the line that says why. Its
  // callers therefore return kUsage without writing a second one.
  auto description = [&](const std::string& text) -> std::optional<std::string> {
    std::string bytes;
    switch (LocaleTextToCp437(text, charset, &bytes)) {
      case TextFault::kNone:
        break;
      case TextFault::kNotInCharset:
        fail(exit_status::kUsage, "the description " + PrintableName(text) + " is not valid " +
                                      std::string(CharsetName(charset)) + " text");
        return std::nullopt;
      case TextFault::kNotInCodePage437:
        fail(exit_status::kUsage,
             "the description " + PrintableName(text) + " holds a character code page 437 lacks");
        return std::nullopt;
    }
    // Measured after the conversion, when a character is one byte: an e with an acute accent takes
    // two bytes in UTF-8 but counts as one here.
    if (bytes.size() > kDescriptionLength) {
      fail(exit_status::kUsage, "the description is " + std::to_string(bytes.size()) +
                                    " characters long; at most 30 fit");
      return std::nullopt;
    }
    return bytes;
  };
  // For "add 5 News A.TXT", next is 1: the description is operand 1, the plain file operand 2, and
  // with three operands there is no ANSI file.
  if (rule.verb == BoardChange::Verb::kAdd || rule.verb == BoardChange::Verb::kInsert) {
    change.description = description(operands[next]);
    if (!change.description) return exit_status::kUsage;
    change.plain = operands[next + 1];
    if (operands.size() > next + 2) change.ansi = operands[next + 2];
  }
  // Of the changing subcommands revise alone accepts these three options, so they cannot overwrite
  // what add or insert took from the operands. One that is not given leaves its field unset, which
  // is how revise knows what to keep.
  if (auto it = parsed.options.find("--description"); it != parsed.options.end()) {
    change.description = description(it->second);
    if (!change.description) return exit_status::kUsage;
  }
  if (auto it = parsed.options.find("--plain"); it != parsed.options.end())
    change.plain = it->second;
  if (auto it = parsed.options.find("--ansi"); it != parsed.options.end()) change.ansi = it->second;
  change.menus = parsed.options.count("--menus") != 0;
  // Without -C the board directory is the one the caller stands in; with it the two can differ,
  // and relative file names then depend on which is meant.
  change.names_from_caller = parsed.directory_given;
  if (auto it = parsed.options.find("--wait"); it != parsed.options.end()) {
    const std::optional<std::chrono::milliseconds> wait = ReadSeconds(it->second);
    // A day itself is allowed, anything longer is not; a value capped by ReadSeconds lands here
    // too.
    if (!wait || *wait > std::chrono::hours(24)) {
      return fail(exit_status::kUsage, "--wait takes seconds, 0 to 86400");
    }
    change.wait = *wait;
  }
  return 0;
}

// An argument as a shell would take it back: as it is when it holds only letters, digits and
// . _ - + , : = @ % /, otherwise in single quotes.
std::string ShellWord(std::string_view word) {
  constexpr std::string_view kPlain =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789._-+,:=@%/";
  // An empty word needs its quotes, since without them it would vanish from the command.
  if (!word.empty() && word.find_first_not_of(kPlain) == std::string_view::npos) {
    return std::string(word);
  }
  std::string quoted = "'";
  // Nothing can be escaped inside single quotes, so a quote closes them, adds an escaped one and
  // opens them again: it's becomes 'it'\''s'.
  for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// The command as its history entry tells it: the subcommand, its operands and the options that
// say what it does (--wait does not), in the order they were given.
std::string CommandText(const Parsed& parsed) {
  std::string text(parsed.rule->name);
  for (const Parsed::Given& given : parsed.order) {
    if (!given.option) {
      text += " " + ShellWord(given.text);
      continue;
    }
    const std::string& name = given.text;
    if (name == "--wait") continue;
    const std::string& value = parsed.options.find(name)->second;
    text += " " + name;
    if (!value.empty() || FindOption(*parsed.rule, name)->value.size() > 0) {
      text += " " + ShellWord(value);
    }
  }
  return text;
}

int RunParsed(const Parsed& parsed, std::FILE* out, std::FILE* errors) {
  SubcommandContext context;
  context.out = out;
  context.err = errors;
  // Without -C the board is the working directory itself, opened as ".", never by its path.
  if (parsed.directory_given) context.directory = parsed.directory;
  // Every subcommand reads the history's setting, and refuses one not of its form, the same way.
  const HistorySetting history = ReadHistorySetting();
  if (!history.bounds) {
    Put(errors, history.problem);
    return exit_status::kUsage;
  }
  context.history = *history.bounds;
  switch (parsed.rule->kind) {
    case Kind::kChange: {
      BoardChange change;
      if (const int status = ReadChange(parsed, change, errors)) return status;
      change.what = CommandText(parsed);
      if (change.verb == BoardChange::Verb::kUndo && !parsed.operands.empty()) {
        const std::optional<int> entry = ReadNumber(parsed.operands[0]);
        if (!entry || *entry < 1) {
          Put(errors,
              "kesmor: not a history entry number: " + PrintableName(parsed.operands[0]) + "\n");
          return exit_status::kUsage;
        }
        change.entry = static_cast<std::uint64_t>(*entry);
      }
      return RunBoardChange(context, change);
    }
    case Kind::kHistory:
      return ShowHistory(context, parsed.options.count("--json") != 0);
    case Kind::kList:
      return ListBoard(context, parsed.options.count("--json") != 0);
    case Kind::kShow: {
      int n = 0;
      if (const int status = ReadSlot(parsed.operands[0], n, errors)) return status;
      return ShowBulletin(context, n, parsed.options.count("--ansi") != 0,
                          parsed.options.count("--raw") != 0);
    }
    case Kind::kCheck:
      return CheckBoard(context, parsed.options.count("--json") != 0);
  }
  return exit_status::kUsage;
}

}  // namespace

std::optional<int> HandleCommandLine(int argc, const char* const* argv, std::FILE* out,
                                     std::FILE* errors) {
  // From here on argv[1] exists.
  if (argc <= 1) return std::nullopt;
  const std::string_view first = argv[1];
  // Answered before the locale, the signals and the guard are set up, as neither text needs them.
  // With further arguments --help gets to Parse, which refuses it ahead of a subcommand.
  if (argc == 2 && first == "--help") {
    Put(out, Help());
    return exit_status::kOk;
  }
  if (argc == 2 && first == "--version") {
    // Literals joined by the compiler, so KESMOR_VERSION must be defined as a quoted string.
    Put(out, "kesmor " KESMOR_VERSION "\n");
    return exit_status::kOk;
  }
  // Names are shown in the locale's character set: UTF-8 only where it is UTF-8.
  std::setlocale(LC_CTYPE, "");
  // A file grown past the size limit fails its write, a full disk, as at the keys.
  IgnoreSignalsOfRoleIgnore();
  // Carries the streams for the guard; RunParsed makes its own context with the directory and the
  // history bounds.
  SubcommandContext context;
  context.out = out;
  context.err = errors;
  return RunGuarded(context, [&] {
    Parsed parsed;
    // Drops the program name, so Parse sees the user's arguments from index 0.
    const std::string problem =
        Parse(std::span<const char* const>(argv + 1, static_cast<std::size_t>(argc - 1)), parsed);
    if (!problem.empty()) {
      Put(errors, "kesmor: " + problem + " (kesmor --help for more)\n");
      return exit_status::kUsage;
    }
    // Has to come before RunParsed, because --help skipped the operand check. The rule is set:
    // Parse accepts --help after a subcommand alone.
    if (parsed.help) {
      Put(out, SubcommandHelp(*parsed.rule));
      return exit_status::kOk;
    }
    return RunParsed(parsed, out, errors);
  });
}

}  // namespace kesmor
