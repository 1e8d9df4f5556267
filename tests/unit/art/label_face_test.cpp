/*
 * Checks the small bitmap face used for labels, first as the glyph drawings in art::LabelGlyphs
 * and then as the BDF font text made from them. A small BDF reader turns that text back into
 * numbers and bitmaps, which are compared with the drawings glyph by glyph in the same order.
 * Metrics, bounding box and pixels must agree, or text set in the font would differ from the
 * drawings.
 */
#include "art/label_face.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <sstream>

namespace {

using art::Glyph;

// One glyph as a BDF file states it.
struct BdfGlyph {
  // An encoding or advance of -1 means that the line was not read, and it matches no glyph of the
  // face.
  int encoding = -1, advance = -1, width = 0, height = 0, x = 0, y = 0;
  std::vector<unsigned> bitmap;
};
struct Bdf {
  std::map<std::string, std::string> properties;
  int box_width = 0, box_height = 0, box_x = 0, box_y = 0;
  int chars = -1;
  std::vector<BdfGlyph> glyphs;
  bool ended = false;
};

// Reads line by line, with the first word choosing the action and two flags marking the property
// and bitmap sections. Keywords it has no use for are passed over. A STARTCHAR must come before
// the lines that describe a glyph, because they fill the last one in the list.
Bdf Parse(const std::string& text) {
  Bdf bdf;
  std::istringstream in(text);
  std::string line;
  bool in_properties = false, in_bitmap = false;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string key;
    words >> key;
    // Bitmap rows are bare hexadecimal numbers without a keyword, so they are taken before the
    // keyword tests. ENDCHAR falls through to the chain, which ends the section.
    if (in_bitmap && key != "ENDCHAR") {
      bdf.glyphs.back().bitmap.push_back(std::stoul(key, nullptr, 16));
      continue;
    }
    // Inside the property section any other key is stored with the rest of its line, quotes
    // included, which is why string values are compared with their quotes below.
    if (key == "ENDPROPERTIES")
      in_properties = false;
    else if (in_properties)
      std::getline(words >> std::ws, bdf.properties[key]);
    else if (key == "STARTPROPERTIES")
      in_properties = true;
    else if (key == "FONTBOUNDINGBOX")
      words >> bdf.box_width >> bdf.box_height >> bdf.box_x >> bdf.box_y;
    else if (key == "CHARS")
      words >> bdf.chars;
    else if (key == "STARTCHAR")
      bdf.glyphs.emplace_back();
    else if (key == "ENCODING")
      words >> bdf.glyphs.back().encoding;
    else if (key == "DWIDTH")
      words >> bdf.glyphs.back().advance;
    else if (key == "BBX") {
      BdfGlyph& g = bdf.glyphs.back();
      words >> g.width >> g.height >> g.x >> g.y;
    } else if (key == "BITMAP")
      in_bitmap = true;
    else if (key == "ENDCHAR")
      in_bitmap = false;
    else if (key == "ENDFONT")
      bdf.ended = true;
  }
  return bdf;
}

// The first row speaks for the whole glyph; the digits test checks that the others are as long. A
// glyph without rows has width 0.
int Width(const Glyph& g) { return g.rows.empty() ? 0 : static_cast<int>(std::strlen(g.rows[0])); }

TEST(LabelFace, DigitsMakeFourByEightBoxesAndTheCFiveByEight) {
  std::set<char> characters;
  for (const Glyph& g : art::LabelGlyphs()) {
    SCOPED_TRACE(std::string(1, g.character));
    characters.insert(g.character);
    EXPECT_EQ(g.advance, g.character == 'C' ? 5 : 4);
    // The drawing fits the box above the baseline, with the left column blank.
    EXPECT_LE(static_cast<int>(g.rows.size()), art::kLabelFaceAscent);
    for (const char* row : g.rows) EXPECT_EQ(static_cast<int>(std::strlen(row)), Width(g));
    if (g.character != ' ') {
      // With one blank column on the left, a digit's drawing is 4 - 1 = 3 wide and the C's is 5 -
      // 1 = 4.
      EXPECT_EQ(g.left, 1);
      EXPECT_EQ(g.left + Width(g), g.advance) << "the drawing reaches the box's right column";
    }
  }
  EXPECT_EQ(characters, (std::set<char>{' ', '0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'C'}));
  EXPECT_EQ(art::kLabelFaceAscent + art::kLabelFaceDescent, 8);
}

TEST(LabelFace, EveryCharacterHasADrawingOfItsOwn) {
  std::set<std::string> drawings;
  for (const Glyph& g : art::LabelGlyphs()) {
    std::string d;
    // The slash keeps row breaks in the key, so the same marks split differently over rows stay
    // different drawings.
    for (const char* row : g.rows) d += std::string(row) + "/";
    EXPECT_TRUE(drawings.insert(d).second) << "'" << g.character << "' looks like another character";
  }
}

TEST(LabelFace, TheFontFileHoldsTheGlyphsAsDrawnWithWhatTheFontDatabaseNeeds) {
  Bdf bdf = Parse(art::LabelFaceBdf());
  EXPECT_TRUE(bdf.ended);
  EXPECT_EQ(bdf.properties["FAMILY_NAME"], std::string("\"") + art::kLabelFaceFamily + "\"");
  EXPECT_EQ(bdf.properties["PIXEL_SIZE"], "7");
  EXPECT_EQ(bdf.properties["FONT_ASCENT"], "7");
  EXPECT_EQ(bdf.properties["FONT_DESCENT"], "1");
  EXPECT_EQ(bdf.properties["CHARSET_REGISTRY"], "\"ISO8859\"");
  EXPECT_EQ(bdf.properties["CHARSET_ENCODING"], "\"1\"");
  const auto& glyphs = art::LabelGlyphs();
  ASSERT_EQ(bdf.chars, static_cast<int>(glyphs.size()));
  ASSERT_EQ(bdf.glyphs.size(), glyphs.size());
  for (std::size_t i = 0; i < glyphs.size(); ++i) {
    const Glyph& g = glyphs[i];
    const BdfGlyph& b = bdf.glyphs[i];
    SCOPED_TRACE(std::string(1, g.character));
    EXPECT_EQ(b.encoding, g.character);
    EXPECT_EQ(b.advance, g.advance);
    EXPECT_EQ(b.x, g.left);
    EXPECT_EQ(b.y, 0) << "on the baseline";
    // The font database refuses a face whose bounding box leaves a glyph out.
    EXPECT_GE(b.x, bdf.box_x);
    EXPECT_LE(b.x + b.width, bdf.box_x + bdf.box_width);
    EXPECT_GE(b.y, bdf.box_y);
    EXPECT_LE(b.y + b.height, bdf.box_y + bdf.box_height);
    ASSERT_EQ(b.height, static_cast<int>(g.rows.size()));
    ASSERT_EQ(b.width, Width(g));
    // BDF pads a row to whole bytes with the leftmost pixel in the highest bit, so column x is bit
    // 7 - x: a row drawn as ### reads E0. This holds for glyphs up to 8 wide.
    for (int y = 0; y < b.height; ++y)
      for (int x = 0; x < b.width; ++x)
        EXPECT_EQ((b.bitmap[y] >> (7 - x)) & 1u, g.rows[y][x] == '#' ? 1u : 0u) << x << "," << y;
  }
}

}  // namespace
