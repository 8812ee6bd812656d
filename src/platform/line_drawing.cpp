// The line-drawing set read from terminfo's acsc, and each box piece found in it.
#include "platform/line_drawing.h"

#include <utility>

namespace kesmor {
namespace {

// Code page 437 bytes and the VT100 line-drawing names that stand in for them.
constexpr std::pair<uint8_t, char> kStandIns[] = {
    {179, 'x'}, {186, 'x'},                          // vertical lines
    {196, 'q'}, {205, 'q'},                          // horizontal lines
    {218, 'l'}, {201, 'l'}, {213, 'l'}, {214, 'l'},  // top left corners
    {191, 'k'}, {187, 'k'}, {184, 'k'}, {183, 'k'},  // top right
    {192, 'm'}, {200, 'm'}, {212, 'm'}, {211, 'm'},  // bottom left
    {217, 'j'}, {188, 'j'}, {190, 'j'}, {189, 'j'},  // bottom right
    {195, 't'}, {204, 't'}, {198, 't'}, {199, 't'},  // tees pointing right
    {180, 'u'}, {185, 'u'}, {181, 'u'}, {182, 'u'},  // tees pointing left
    {193, 'v'}, {202, 'v'}, {207, 'v'}, {208, 'v'},  // tees pointing up
    {194, 'w'}, {203, 'w'}, {209, 'w'}, {210, 'w'},  // tees pointing down
    {197, 'n'}, {206, 'n'}, {216, 'n'}, {215, 'n'},  // crosses
    {176, 'a'}, {177, 'a'}, {178, 'a'},              // shades: the checker board
    {219, '0'},                                      // full block
    {4, '`'},                                        // diamond
    {248, 'f'}, {241, 'g'}, {243, 'y'}, {242, 'z'}, {227, '{'}, {156, '}'},  // ° ± ≤ ≥ π £
    {7, '~'},   {249, '~'}, {250, '~'},                                      // bullets
};

}  // namespace

LineDrawing::LineDrawing(std::string_view acsc) {
  std::array<char, 128> drawn_by{};
  for (std::size_t i = 0; i + 1 < acsc.size(); i += 2) {
    auto name = static_cast<unsigned char>(acsc[i]);
    if (name < drawn_by.size()) drawn_by[name] = acsc[i + 1];
  }
  for (auto [character, name] : kStandIns) {
    bytes_[character] = drawn_by[static_cast<unsigned char>(name)];
  }
}

std::optional<char> LineDrawing::Find(uint8_t character) const {
  if (bytes_[character] == 0) return std::nullopt;
  return bytes_[character];
}

}  // namespace kesmor
