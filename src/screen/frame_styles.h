// The window frames: fifteen styles of code page 437 frame characters.
#ifndef KESMOR_SCREEN_FRAME_STYLES_H_
#define KESMOR_SCREEN_FRAME_STYLES_H_

#include <array>
#include <cstdint>

namespace kesmor {

inline constexpr int kFrameStyleCount = 15;

// One row of frame characters (code page 437), in this order: top-left corner, top edge, top-right
// corner, left edge, right edge, bottom-left corner, bottom edge, bottom-right corner, left tee,
// horizontal divider, right tee, top tee, vertical divider, bottom tee, cross.
struct FrameStyle {
  uint8_t top_left, top, top_right, left, right, bottom_left, bottom, bottom_right;
  uint8_t left_tee, divider, right_tee, top_tee, vertical_divider, bottom_tee, cross;
};

// Style 0 is no frame; 1 spaces; 2 single line; 3 double line; 4 and 5 mixed lines; 6 to 12 block
// and shade characters; 13 and 14 dots.
inline constexpr std::array<FrameStyle, kFrameStyleCount> kFrameStyles = {{
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {32, 32, 32, 32, 32, 32, 32, 32, 32, 32, 32, 32, 32, 32, 32},
    {218, 196, 191, 179, 179, 192, 196, 217, 195, 196, 180, 194, 179, 193, 197},
    {201, 205, 187, 186, 186, 200, 205, 188, 204, 205, 185, 203, 186, 202, 206},
    {213, 205, 184, 179, 179, 212, 205, 190, 198, 205, 181, 209, 179, 207, 216},
    {214, 196, 183, 186, 186, 211, 196, 189, 199, 196, 182, 210, 186, 208, 215},
    {219, 219, 219, 219, 219, 219, 219, 219, 219, 196, 219, 219, 179, 219, 197},
    {219, 223, 219, 219, 219, 219, 220, 219, 219, 196, 219, 223, 179, 220, 197},
    {222, 223, 221, 222, 221, 222, 220, 221, 222, 196, 221, 223, 179, 220, 197},
    {220, 220, 220, 221, 222, 223, 223, 223, 221, 196, 222, 220, 179, 223, 197},
    {176, 176, 176, 176, 176, 176, 176, 176, 176, 196, 176, 176, 179, 176, 197},
    {177, 177, 177, 177, 177, 177, 177, 177, 177, 196, 177, 177, 179, 177, 197},
    {178, 178, 178, 178, 178, 178, 178, 178, 178, 196, 178, 178, 179, 178, 197},
    {250, 250, 250, 250, 250, 250, 250, 250, 250, 250, 250, 250, 250, 250, 250},
    {249, 249, 249, 249, 249, 249, 249, 249, 249, 249, 249, 249, 249, 249, 249},
}};

}  // namespace kesmor

#endif  // KESMOR_SCREEN_FRAME_STYLES_H_
