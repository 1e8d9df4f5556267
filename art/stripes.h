#pragma once

#include "art/picture.h"

namespace art {

// The row guide's (and line guide's) stripe strip, 41 x 1024: yellow and navy
// diagonal bands 10 pixels wide, repeating every 20 pixels, running down to
// the right. Pixel (x, y) is yellow when (x - y + 4) mod 20 < 10, else navy.
Picture RowStripe();

// The column guide's strip, 1024 x 41: the row stripe turned a quarter turn
// anticlockwise, so its pixel (x, y) is the row stripe's pixel (40 - y, x).
Picture ColumnStripe();

}  // namespace art
