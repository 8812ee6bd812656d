// The title window shown at start-up.
#ifndef KESMOR_SHELL_TITLE_SCREEN_H_
#define KESMOR_SHELL_TITLE_SCREEN_H_

namespace kesmor {

struct Program;

// Shows the title window for four seconds; returns with the screen blank in attribute 7 and the
// cursor hidden.
void ShowTitleScreen(Program& program);

}  // namespace kesmor

#endif  // KESMOR_SHELL_TITLE_SCREEN_H_
