/*
 * Builds Command values for a copy, a join and a delete, spelling each command line from the names
 * just stored. Nothing is checked or run here, so an empty name passes through as given.
 */
#include "store/commands.h"

namespace kesmor {

Command CopyCommand(std::string_view source, std::string_view target) {
  Command command;
  command.kind = Command::Kind::kCopy;
  command.sources = {std::string(source)};
  command.target = std::string(target);
  command.text = "/C COPY " + command.sources[0] + " " + command.target + " > NUL";
  return command;
}

Command JoinCommand(std::string_view first, std::string_view second, std::string_view target,
                    Redirect redirect) {
  Command command;
  command.kind = Command::Kind::kJoin;
  command.sources = {std::string(first), std::string(second)};
  command.target = std::string(target);
  // Names A, B and C give "/C COPY A+B C > NUL", or "...C> NUL" when attached.
  command.text = "/C COPY " + command.sources[0] + "+" + command.sources[1] + " " + command.target +
                 (redirect == Redirect::kSpaced ? " > NUL" : "> NUL");
  return command;
}

Command DeleteCommand(std::string_view name) {
  Command command;
  command.kind = Command::Kind::kDelete;
  // The name goes in target; sources stays empty.
  command.target = std::string(name);
  command.text = "/C DEL " + command.target + " > NUL";
  return command;
}

}  // namespace kesmor
