#pragma once

#include "art/picture.h"

namespace art {

// Tool button pictures, each 32 x 16: the first 16 x 16 image (the enabled
// look) in columns 0-15, the second (the disabled look) in columns 16-31.
// Silver is the ground of every image; the bottom-left pixel of each picture is
// silver, which is what marks silver as the transparent colour.
inline constexpr int kButtonImageSize = 16;

Picture LeftArrowButton();   // triangle pointing left, tip at (4,7); blank second image
Picture RightArrowButton();  // the left arrow mirrored: (x, y) -> (14 - x, y)
Picture UpArrowButton();     // the left arrow transposed: (x, y) -> (y, x)
Picture DownArrowButton();   // the up arrow upside down: (x, y) -> (x, 14 - y)
Picture StayOnTopButton();   // blue squares under the down arrow moved by (1, 1);
                             // second image adds a yellow tick at the top right
Picture CloseButton();       // red cross edged in yellow; blank second image

}  // namespace art
