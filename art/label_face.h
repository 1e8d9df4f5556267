#pragma once

#include <string>
#include <vector>

namespace art {

// The centre grid's label face: a bitmap face of our own with a character
// height of 7 pixels, in a cell 8 high (ascent 7, descent 1). A digit's box is
// 4 x 8 and the "C"'s 5 x 8; each glyph leaves the box's left column blank,
// so a digit is centred on the box's third column, where its mark runs.
inline constexpr const char* kLabelFaceFamily = "Screenguides Small";
inline constexpr int kLabelFaceHeight = 7;  // the character height, in pixels
inline constexpr int kLabelFaceAscent = 7;
inline constexpr int kLabelFaceDescent = 1;

struct Glyph {
  char character;
  int advance;                    // the box's width
  int left;                       // blank columns before the drawing
  std::vector<const char*> rows;  // '#' drawn, '.' not; the last row sits on the baseline
};

// The space, the digits and "C".
const std::vector<Glyph>& LabelGlyphs();

// The face as a BDF font file, the form the platform's font database loads.
std::string LabelFaceBdf();

}  // namespace art
