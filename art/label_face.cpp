/*
 * Turns a small table of glyphs, drawn as rows of '#' and '.', into the text of a BDF font.
 * LabelFaceBdf writes the header and properties, then one block a glyph, each formatted line going
 * through Line. Both public functions read the same table, so a glyph added there reaches both.
 */
#include "art/label_face.h"

#include <cstdio>
#include <cstring>

namespace art {
namespace {

// The rows of one glyph must be equally long and at most 8 wide: the first row sets the width, and
// each row becomes one byte.
const std::vector<Glyph> kGlyphs = {
    {' ', 4, 0, {}},
    {'0', 4, 1, {"###", "#.#", "#.#", "#.#", "###"}},
    {'1', 4, 1, {".#.", "##.", ".#.", ".#.", "###"}},
    {'2', 4, 1, {"###", "..#", "###", "#..", "###"}},
    {'3', 4, 1, {"###", "..#", ".##", "..#", "###"}},
    {'4', 4, 1, {"#.#", "#.#", "###", "..#", "..#"}},
    {'5', 4, 1, {"###", "#..", "###", "..#", "###"}},
    {'6', 4, 1, {"###", "#..", "###", "#.#", "###"}},
    {'7', 4, 1, {"###", "..#", ".#.", ".#.", ".#."}},
    {'8', 4, 1, {"###", "#.#", "###", "#.#", "###"}},
    {'9', 4, 1, {"###", "#.#", "###", "..#", "###"}},
    {'C', 5, 1, {".###", "#...", "#...", "#...", ".###"}},
};

// Text past 159 characters is cut, so the buffer must outsize the longest line.
std::string Line(const char* format, auto... values) {
  char buffer[160];
  std::snprintf(buffer, sizeof buffer, format, values...);
  return std::string(buffer) + "\n";
}

}  // namespace

const std::vector<Glyph>& LabelGlyphs() { return kGlyphs; }

std::string LabelFaceBdf() {
  constexpr int kCellWidth = 5, kCellHeight = kLabelFaceAscent + kLabelFaceDescent;
  std::string bdf = "STARTFONT 2.1\n";
  bdf += Line("FONT -screenguides-%s-medium-r-normal--%d-%d-72-72-p-40-iso8859-1", "screenguides small",
              kLabelFaceHeight, kLabelFaceHeight * 10);
  bdf += Line("SIZE %d 72 72", kLabelFaceHeight);
  // The font database refuses a face whose bounding box leaves out a glyph,
  // or one without its character set: the box is the whole cell.
  bdf += Line("FONTBOUNDINGBOX %d %d 0 %d", kCellWidth, kCellHeight, -kLabelFaceDescent);
  // The count must match the properties listed up to ENDPROPERTIES.
  bdf += "STARTPROPERTIES 12\n";
  bdf += Line("FAMILY_NAME \"%s\"", kLabelFaceFamily);
  bdf += "WEIGHT_NAME \"Medium\"\nSLANT \"R\"\nSPACING \"P\"\n";
  bdf += Line("PIXEL_SIZE %d", kLabelFaceHeight);
  bdf += Line("POINT_SIZE %d", kLabelFaceHeight * 10);
  bdf += "RESOLUTION_X 72\nRESOLUTION_Y 72\n";
  bdf += Line("FONT_ASCENT %d", kLabelFaceAscent);
  bdf += Line("FONT_DESCENT %d", kLabelFaceDescent);
  bdf += "CHARSET_REGISTRY \"ISO8859\"\nCHARSET_ENCODING \"1\"\nENDPROPERTIES\n";
  bdf += Line("CHARS %d", static_cast<int>(kGlyphs.size()));
  for (const Glyph& g : kGlyphs) {
    // The space has no rows: its box is 0 x 0 and its bitmap empty, and only the advance moves the
    // pen.
    const int width = g.rows.empty() ? 0 : static_cast<int>(std::strlen(g.rows[0]));
    const int height = static_cast<int>(g.rows.size());
    bdf += Line("STARTCHAR U+%04X", static_cast<unsigned>(g.character));
    bdf += Line("ENCODING %d", g.character);
    // In thousandths of the face's size: an advance of 4 gives 4000 / 7 = 571.
    bdf += Line("SWIDTH %d 0", g.advance * 1000 / kLabelFaceHeight);
    bdf += Line("DWIDTH %d 0", g.advance);
    bdf += Line("BBX %d %d %d 0", width, height, g.left);
    bdf += "BITMAP\n";
    for (const char* row : g.rows) {
      unsigned bits = 0;  // one byte a row, the leftmost pixel in the top bit
      // "#.#" gives 0x80 | 0x20, written as A0.
      for (int x = 0; x < width; ++x)
        if (row[x] == '#') bits |= 0x80u >> x;
      bdf += Line("%02X", bits);
    }
    bdf += "ENDCHAR\n";
  }
  return bdf + "ENDFONT\n";
}

}  // namespace art
