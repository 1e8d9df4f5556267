#pragma once

#include "art/picture.h"

namespace art {

// The centre grid's line pictures. Every pixel of a line picture has its
// step's colour; the controls are shorter than the pictures, so only their
// top rows (a mark) or left columns (a bracket) show.
inline constexpr int kMarkPictureHeight = 507;    // 1 wide
inline constexpr int kBracketPictureWidth = 792;  // 1 high
Picture MarkPicture(Rgb colour);
Picture BracketPicture(Rgb colour);

// The strip along the bottom, 721 x 21: yellow with navy bands that rise to
// the right. Pixel (x, y) depends only on k = x + y: navy bands 10 wide every
// 20 from k = 5, except that the bands at k = 285 and k = 684 are 9 wide and
// the pattern after each of them comes one pixel earlier.
inline constexpr int kCentreStripWidth = 721;
inline constexpr int kCentreStripHeight = 21;
Picture CentreStrip();

}  // namespace art
