#pragma once

#include <array>

#include "art/picture.h"

namespace art {

// The application icon shared by all four programs, 32 x 32, every pixel an
// opaque colour of the standard palette: thirteen 2-column vertical stripes,
// symmetric about the red one in columns 14 and 15, framed in grey on the left,
// right and bottom, on a navy ground one column wide on the left, three columns
// wide on the right and one row high at the bottom.
Picture AppIcon();

// The standard 16-colour palette in 4-bit index order: black, maroon, green,
// olive, navy, purple, teal, grey, silver, red, lime, yellow, blue, fuchsia,
// aqua, white.
const std::array<Rgb, 16>& StandardPalette();

}  // namespace art
