/*
 * Builds the DOS command lines for renumbering numbered bulletin files, as plain strings; nothing
 * here runs them. Park fills the TEMP files and Place empties them, so in a whole move the Shift
 * groups stand between these two, and Concat keeps the groups in the order it is given.
 */
#include "support/reorder_commands.h"

namespace kesmor::testing {
namespace {

using Lines = std::vector<std::string>;

std::string Bbs(int n) { return "BULLET" + std::to_string(n) + ".BBS"; }
std::string Clr(int n) { return "BULLET" + std::to_string(n) + ".CLR"; }

}  // namespace

void Append(Lines& to, const Lines& more) { to.insert(to.end(), more.begin(), more.end()); }

Lines Park(int s, bool ansi) {
  // For slot 3 this gives "/C COPY BULLET3.BBS TEMP.BBS > NUL" and then "/C DEL BULLET3.BBS >
  // NUL"; the copy comes first because the deletion removes its source.
  if (!ansi) return {"/C COPY " + Bbs(s) + " TEMP.BBS > NUL", "/C DEL " + Bbs(s) + " > NUL"};
  return {"/C COPY " + Bbs(s) + " TEMP.BBS > NUL", "/C COPY " + Clr(s) + " TEMP.CLR > NUL",
          "/C DEL " + Bbs(s) + " > NUL", "/C DEL " + Clr(s) + " > NUL"};
}

Lines Shift(int f, int g, bool ansi) {
  Lines lines = {"/C COPY " + Bbs(f) + " " + Bbs(g) + " > NUL", "/C DEL " + Bbs(f) + " > NUL"};
  if (ansi) {
    // The .CLR pair follows the finished .BBS pair here, whereas MoveDown lists both copies before
    // both deletions. The line order differs, so neither can stand in for the other.
    Append(lines, {"/C COPY " + Clr(f) + " " + Clr(g) + " > NUL", "/C DEL " + Clr(f) + " > NUL"});
  }
  return lines;
}

Lines Place(int t, bool ansi) {
  if (!ansi) return {"/C COPY TEMP.BBS " + Bbs(t) + " > NUL", "/C DEL TEMP.BBS > NUL"};
  return {"/C COPY TEMP.BBS " + Bbs(t) + " > NUL", "/C COPY TEMP.CLR " + Clr(t) + " > NUL",
          "/C DEL TEMP.BBS > NUL", "/C DEL TEMP.CLR > NUL"};
}

Lines MoveDown(int j, int i, bool ansi) {
  const std::string nj = std::to_string(j), ni = std::to_string(i);
  if (!ansi) {
    return {"/C COPY BULLET" + nj + ".BBS BULLET" + ni + ".BBS > NUL",
            "/C DEL BULLET" + nj + ".BBS > NUL"};
  }
  return {"/C COPY BULLET" + nj + ".BBS BULLET" + ni + ".BBS > NUL",
          "/C COPY BULLET" + nj + ".CLR BULLET" + ni + ".CLR > NUL",
          "/C DEL BULLET" + nj + ".BBS > NUL", "/C DEL BULLET" + nj + ".CLR > NUL"};
}

Lines Concat(std::initializer_list<Lines> groups) {
  Lines lines;
  for (const Lines& group : groups) Append(lines, group);
  return lines;
}

std::vector<int> Numbers(int from, int to) {
  std::vector<int> numbers;
  // Both ends are included, and the result is empty when `from` is greater than `to`.
  for (int n = from; n <= to; ++n) numbers.push_back(n);
  return numbers;
}

}  // namespace kesmor::testing
