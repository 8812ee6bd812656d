#ifndef KESMOR_TESTS_SUPPORT_REORDER_COMMANDS_H_
#define KESMOR_TESTS_SUPPORT_REORDER_COMMANDS_H_

#include <initializer_list>
#include <string>
#include <vector>

namespace kesmor::testing {

// The command lines of each group of a move, as the operator's manual lists them; with `ansi` the
// .CLR lines are among them. Park: slot s's files to TEMP; Shift: slot f's files to slot g;
// Place: TEMP's files to slot t.
std::vector<std::string> Park(int s, bool ansi);
std::vector<std::string> Shift(int f, int g, bool ansi);
std::vector<std::string> Place(int t, bool ansi);

// The four commands (two with AnsiFiles off) that take one bulletin from slot j down to slot i, as
// Pack runs them.
std::vector<std::string> MoveDown(int j, int i, bool ansi);

// Appends `more` to `to`.
void Append(std::vector<std::string>& to, const std::vector<std::string>& more);

// The groups' lines one after another.
std::vector<std::string> Concat(std::initializer_list<std::vector<std::string>> groups);

// from, from + 1, ..., to.
std::vector<int> Numbers(int from, int to);

}  // namespace kesmor::testing

#endif  // KESMOR_TESTS_SUPPORT_REORDER_COMMANDS_H_
