// The current window drawn: its frame, its growing from the centre, its shadow.
#ifndef KESMOR_SCREEN_WINDOW_DRAWING_H_
#define KESMOR_SCREEN_WINDOW_DRAWING_H_

namespace kesmor {

struct ScreenContext;

// Drawing of the current window (screen.windows.current), through the direct video layer.

// Draws a frame of rows x columns cells from (row, column) in the window's frame style and border
// attribute (style 0 draws none), and blanks what lies inside in its text attribute when `blank`.
void DrawFrame(ScreenContext& screen, int row, int column, int rows, int columns, bool blank);

// Grows the window from its centre to its full size, a blanked frame at a time, pausing the
// stack's explode delay before each frame unless SnowCheck is on.
void ExplodeFrame(ScreenContext& screen);

// Draws the window's shadow (two columns beside it and one row below, spaces in attribute 0) on
// the side its options ask for; nothing without a shadow option.
void DrawShadow(ScreenContext& screen);

}  // namespace kesmor

#endif  // KESMOR_SCREEN_WINDOW_DRAWING_H_
