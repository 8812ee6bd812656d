#ifndef KESMOR_STORE_COMMANDS_H_
#define KESMOR_STORE_COMMANDS_H_

#include <string>
#include <string_view>
#include <vector>

namespace kesmor {

// One file command of an operation, as a value: what it does and the command line it stands for.
// `text` is exactly the command line ("/C COPY BULLET3.BBS TEMP.BBS > NUL"); it is only a record.
// The names are carried out as paths (BoardDirectory::Resolve), never parsed from the text.
struct Command {
  enum class Kind {
    kCopy,    // sources[0] to target; an existing target is replaced
    kJoin,    // sources[0] followed by sources[1] to target
    kDelete,  // target no longer exists
  };

  Kind kind = Kind::kCopy;
  std::vector<std::string> sources;
  std::string target;
  std::string text;

  bool operator==(const Command&) const = default;
};

// Whether the "> NUL" of a join follows the target name after a space or directly.
enum class Redirect { kSpaced, kAttached };

// "/C COPY <source> <target> > NUL".
Command CopyCommand(std::string_view source, std::string_view target);
// "/C COPY <first>+<second> <target> > NUL", or "...<target>> NUL" with Redirect::kAttached.
Command JoinCommand(std::string_view first, std::string_view second, std::string_view target,
                    Redirect redirect = Redirect::kSpaced);
// "/C DEL <name> > NUL".
Command DeleteCommand(std::string_view name);

}  // namespace kesmor

#endif  // KESMOR_STORE_COMMANDS_H_
