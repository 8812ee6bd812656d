#include "cli/command_line.h"

#include <array>
#include <charconv>
#include <clocale>
#include <cmath>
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
#include "cli/board_change.h"
#include "cli/board_check.h"
#include "cli/board_listing.h"
#include "cli/bulletin_view.h"
#include "cli/outside_text.h"
#include "cli/subcommand.h"
#include "cli/subcommand_output.h"
#include "platform/terminal_signals.h"
#include "store/working_directory.h"

namespace kesmor {
namespace {

constexpr std::string_view kHelp =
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
    "the one -C DIR names, each as its key would.\n"
    "  list [--json]                       the twenty slots and their files\n"
    "  show N [--ansi] [--raw]             a bulletin as a caller's terminal shows it\n"
    "  check [--json]                      what is wrong on the board, each with what clears\n"
    "                                      it; changes nothing (--json: one JSON object)\n"
    "  add N DESCRIPTION PLAIN [ANSI]      a new bulletin in the free slot N\n"
    "  insert N DESCRIPTION PLAIN [ANSI]   a new bulletin at N, the slots from N on moved up\n"
    "  revise N [--description TEXT] [--plain FILE] [--ansi FILE]\n"
    "  delete N                            removes the bulletin in slot N\n"
    "  swap A B                            exchanges two slots\n"
    "  move A B                            takes slot A's bulletin to B\n"
    "  pack                                closes the gaps between the bulletins\n"
    "  menus                               writes BULLETIN.BBS (and BULLETIN.CLR)\n"
    "The changing ones take --menus (write the menus afterwards, as the exit's Y does) and\n"
    "--wait SECONDS (wait that long for a board another program holds). ANSI defaults to\n"
    "PLAIN; a DESCRIPTION is at most 30 characters of code page 437. Put -- before an argument\n"
    "that starts with a dash.\n"
    "\n"
    "Exit status: 0 done, 1 check found something, 64 wrong arguments, 65 the board refused\n"
    "the command, 66 a source file cannot be read, 69 the board's file system offers no\n"
    "locks, 74 a file command failed and was put back, 75 the board is in use, 255 a signal\n"
    "ended it (one line says whether the command was done); a runtime error ends with its DOS\n"
    "error number.\n"
    "\n"
    "It needs a terminal of at least 80 x 25 that can address the cursor. See kesmor(1).\n";

void Put(std::FILE* stream, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fflush(stream);
}

// An option a subcommand takes: its name and whether a value follows it.
struct OptionRule {
  std::string_view name;
  bool value;
};

constexpr OptionRule kChangeOptions[] = {{"--menus", false}, {"--wait", true}};
constexpr OptionRule kReviseOptions[] = {{"--menus", false},
                                         {"--wait", true},
                                         {"--description", true},
                                         {"--plain", true},
                                         {"--ansi", true}};
constexpr OptionRule kMenusOptions[] = {{"--wait", true}};
constexpr OptionRule kListOptions[] = {{"--json", false}};
constexpr OptionRule kShowOptions[] = {{"--ansi", false}, {"--raw", false}};

enum class Kind { kList, kShow, kCheck, kChange };

// One subcommand: its name, the operands it takes (at least, at most; the first `numbers` of them
// slot numbers), its options and, for the changing ones, the session's verb.
struct SubcommandRule {
  std::string_view name;
  std::string_view operands;
  std::size_t least;
  std::size_t most;
  std::size_t numbers;
  std::span<const OptionRule> options;
  Kind kind;
  BoardChange::Verb verb;
};

constexpr SubcommandRule kSubcommands[] = {
    {"list", "", 0, 0, 0, kListOptions, Kind::kList, BoardChange::Verb::kMenus},
    {"show", "N", 1, 1, 1, kShowOptions, Kind::kShow, BoardChange::Verb::kMenus},
    {"check", "", 0, 0, 0, kListOptions, Kind::kCheck, BoardChange::Verb::kMenus},
    {"add", "N DESCRIPTION PLAIN [ANSI]", 3, 4, 1, kChangeOptions, Kind::kChange,
     BoardChange::Verb::kAdd},
    {"insert", "N DESCRIPTION PLAIN [ANSI]", 3, 4, 1, kChangeOptions, Kind::kChange,
     BoardChange::Verb::kInsert},
    {"revise", "N", 1, 1, 1, kReviseOptions, Kind::kChange, BoardChange::Verb::kRevise},
    {"delete", "N", 1, 1, 1, kChangeOptions, Kind::kChange, BoardChange::Verb::kDelete},
    {"swap", "A B", 2, 2, 2, kChangeOptions, Kind::kChange, BoardChange::Verb::kSwap},
    {"move", "A B", 2, 2, 2, kChangeOptions, Kind::kChange, BoardChange::Verb::kMove},
    {"pack", "", 0, 0, 0, kChangeOptions, Kind::kChange, BoardChange::Verb::kPack},
    {"menus", "", 0, 0, 0, kMenusOptions, Kind::kChange, BoardChange::Verb::kMenus},
};

// The command line taken apart by the rules.
struct Parsed {
  const SubcommandRule* rule = nullptr;
  std::filesystem::path directory;
  bool directory_given = false;
  std::vector<std::string> operands;
  std::map<std::string, std::string, std::less<>> options;
};

const SubcommandRule* FindSubcommand(std::string_view name) {
  for (const SubcommandRule& rule : kSubcommands) {
    if (rule.name == name) return &rule;
  }
  return nullptr;
}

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
    if (parsed.rule == nullptr) return "unknown option '" + PrintableName(argument) + "'";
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
    if (rule->value && !value) {
      if (i + 1 == arguments.size()) return std::string(name) + " needs a value";
      value = arguments[++i];
    }
    if (!rule->value && value) return std::string(name) + " takes no value";
    if (parsed.options.count(name) != 0) return std::string(name) + " is given twice";
    parsed.options.emplace(std::string(name), std::string(value.value_or("")));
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
  if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos)
    return std::nullopt;
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return 0;
  return value;
}

// Reads a slot number of the board into n. Gives 0, or the status to end with after writing its
// line: kUsage for what is no number or no slot's.
int ReadSlot(const std::string& text, int& n, std::FILE* errors) {
  const std::optional<int> number = ReadNumber(text);
  if (!number) {
    Put(errors, "kesmor: not a slot number: " + PrintableName(text) + "\n");
    return exit_status::kUsage;
  }
  if (*number < 1 || *number > kSlotCount) {
    Put(errors, "kesmor: there is no slot " + PrintableName(text) + ": the slots are 1 to 20\n");
    return exit_status::kUsage;
  }
  n = *number;
  return 0;
}

// Reads the slot numbers, description and file names into the change. Gives the status to end
// with and writes its line, or 0.
int ReadChange(const Parsed& parsed, BoardChange& change, std::FILE* errors) {
  auto fail = [errors](int status, const std::string& problem) {
    Put(errors, "kesmor: " + problem + "\n");
    return status;
  };
  const SubcommandRule& rule = *parsed.rule;
  change.verb = rule.verb;
  const std::vector<std::string>& operands = parsed.operands;
  std::size_t next = 0;
  for (std::size_t k = 0; k < rule.numbers; ++k) {
    if (const int status = ReadSlot(operands[next], k == 0 ? change.first : change.second, errors))
      return status;
    ++next;
  }
  auto description = [&](const std::string& text) -> std::optional<std::string> {
    std::optional<std::string> bytes = Utf8ToCp437(text);
    if (!bytes) {
      fail(exit_status::kUsage,
           "the description " + PrintableName(text) + " holds a character code page 437 lacks");
      return std::nullopt;
    }
    if (bytes->size() > kDescriptionLength) {
      fail(exit_status::kUsage, "the description is " + std::to_string(bytes->size()) +
                                    " characters long; at most 30 fit");
      return std::nullopt;
    }
    return bytes;
  };
  if (rule.verb == BoardChange::Verb::kAdd || rule.verb == BoardChange::Verb::kInsert) {
    change.description = description(operands[next]);
    if (!change.description) return exit_status::kUsage;
    change.plain = operands[next + 1];
    if (operands.size() > next + 2) change.ansi = operands[next + 2];
  }
  if (auto it = parsed.options.find("--description"); it != parsed.options.end()) {
    change.description = description(it->second);
    if (!change.description) return exit_status::kUsage;
  }
  if (auto it = parsed.options.find("--plain"); it != parsed.options.end())
    change.plain = it->second;
  if (auto it = parsed.options.find("--ansi"); it != parsed.options.end()) change.ansi = it->second;
  change.menus = parsed.options.count("--menus") != 0;
  change.names_from_caller = parsed.directory_given;
  if (auto it = parsed.options.find("--wait"); it != parsed.options.end()) {
    char* end = nullptr;
    const double seconds = std::strtod(it->second.c_str(), &end);
    if (it->second.empty() || *end != '\0' || !std::isfinite(seconds) || seconds < 0 ||
        seconds > 86400) {
      return fail(exit_status::kUsage, "--wait takes seconds, 0 to 86400");
    }
    change.wait = std::chrono::milliseconds(static_cast<long long>(seconds * 1000));
  }
  return 0;
}

int RunParsed(const Parsed& parsed, std::FILE* out, std::FILE* errors) {
  SubcommandContext context;
  context.out = out;
  context.err = errors;
  if (!parsed.directory_given) {
    if (const int error = WorkingDirectoryError()) {
      WriteRuntimeReport(context, RuntimeErrorReport(error, kWorkingDirectoryPlace));
      return error;
    }
  }
  std::error_code error;
  context.directory =
      parsed.directory_given ? parsed.directory : std::filesystem::current_path(error);
  switch (parsed.rule->kind) {
    case Kind::kChange: {
      BoardChange change;
      if (const int status = ReadChange(parsed, change, errors)) return status;
      return RunBoardChange(context, change);
    }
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
  if (argc <= 1) return std::nullopt;
  const std::string_view first = argv[1];
  if (argc == 2 && first == "--help") {
    Put(out, kHelp);
    return exit_status::kOk;
  }
  if (argc == 2 && first == "--version") {
    Put(out, "kesmor " KESMOR_VERSION "\n");
    return exit_status::kOk;
  }
  // Names are shown in the locale's character set: UTF-8 only where it is UTF-8.
  std::setlocale(LC_CTYPE, "");
  // A file grown past the size limit fails its write, a full disk, as at the keys.
  IgnoreSignalsOfRoleIgnore();
  SubcommandContext context;
  context.out = out;
  context.err = errors;
  return RunGuarded(context, [&] {
    Parsed parsed;
    const std::string problem =
        Parse(std::span<const char* const>(argv + 1, static_cast<std::size_t>(argc - 1)), parsed);
    if (!problem.empty()) {
      Put(errors, "kesmor: " + problem + " (kesmor --help for more)\n");
      return exit_status::kUsage;
    }
    return RunParsed(parsed, out, errors);
  });
}

}  // namespace kesmor
