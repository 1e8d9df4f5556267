/*
 * Checks how a glyph strip of two 16x16 images is placed on tool buttons smaller than one image.
 * NumberedGlyph colours pixels by their origin and Source rebuilds that colour, so a test can tell
 * from a button pixel which image, column and row it shows. The offset, placement and pressed
 * tests share the sizes in kSizes, while focus is checked by comparing two drawings.
 */
#include <gtest/gtest.h>

#include "platform/controls.h"
#include "platform/toolbutton.h"

namespace {

constexpr std::uint32_t kFace = 0xD4D0C8, kFrame = 0x000000, kSilver = 0xC0C0C0, kTransparent = kSilver;

// A glyph whose every pixel tells where it came from: image i, column x,
// row y is 0x(i+1)(x)(y); the bottom-left pixel of the first image is silver.
TBitmap NumberedGlyph() {
  std::vector<std::uint32_t> px(32 * 16);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 32; ++x) px[y * 32 + x] = static_cast<std::uint32_t>((x / 16 + 1) << 16 | (x % 16) << 8 | y);
  // This pixel sets the transparent colour. Row 15 is out of sight in the placement test, where
  // the lowest row shown is 12 + 1 = 13, so no numbered pixel there is replaced by the face.
  px[15 * 32 + 0] = kTransparent;
  return TBitmap(32, 16, std::move(px));
}

// Must keep the same packing as NumberedGlyph: image 1, column 3, row 4 is 0x020304 in both.
std::uint32_t Source(int image, int x, int y) { return static_cast<std::uint32_t>((image + 1) << 16 | x << 8 | y); }

struct Placement {
  int width, height, dx, dy;
};
const Placement kSizes[] = {{15, 13, 0, -1}, {15, 12, 0, -1}, {12, 13, -1, -1}};

TEST(ToolButton, GlyphOffsetsForEachButtonSize) {
  for (const auto& s : kSizes) {
    const TPoint d = TBitBtn::GlyphOffset(s.width, s.height);
    EXPECT_EQ(d, (TPoint{s.dx, s.dy})) << s.width << "x" << s.height;
  }
}

TEST(ToolButton, EveryButtonPixelShowsTheImagePixelThePlacementGives) {
  const TBitmap glyph = NumberedGlyph();
  for (const auto& s : kSizes)
    for (const bool enabled : {true, false}) {
      const TBitmap face = DrawToolButton(glyph, 2, s.width, s.height, {.enabled = enabled}, kFace, kFrame);
      ASSERT_EQ(face.Width(), s.width);
      ASSERT_EQ(face.Height(), s.height);
      const int image = enabled ? 0 : 1;
      for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x)
          ASSERT_EQ(face.Pixel(x, y), Source(image, x - s.dx, y - s.dy))
              << s.width << "x" << s.height << " enabled " << enabled << " at " << x << "," << y;
    }
}

TEST(ToolButton, TheGlyphsBottomLeftColourIsDrawnInTheButtonFace) {
  std::vector<std::uint32_t> px(32 * 16, kSilver);
  px[5 * 32 + 5] = 0x0000FF;
  const TBitmap face = DrawToolButton(TBitmap(32, 16, px), 2, 15, 13, {}, kFace, kFrame);
  // Row 5 of the image lands on button row 4 because dy is -1.
  EXPECT_EQ(face.Pixel(5, 4), 0x0000FFu);
  EXPECT_EQ(face.Pixel(0, 0), kFace);
  EXPECT_EQ(face.Pixel(14, 12), kFace);
}

TEST(ToolButton, PressedMovesTheImageOneRightAndDownOverTheFrame) {
  const TBitmap glyph = NumberedGlyph();
  for (const auto& s : kSizes) {
    const TBitmap face = DrawToolButton(glyph, 2, s.width, s.height, {.pressed = true}, kFace, kFrame);
    for (int y = 0; y < s.height; ++y) {
      const int x0 = s.dx + 1;  // where image column 0 lands
      if (x0 > 0) {
        EXPECT_EQ(face.Pixel(0, y), kFrame) << "uncovered left column shows the frame";
      }
      // Stays strictly between rows 4 and height - 5, where the focus rectangle has its top and
      // bottom edges: rows 5 to 7 at height 13. With dx 0, x0 is 1 and column 8 shows image column
      // 7.
      if (4 < y && y < s.height - 5) {
        EXPECT_EQ(face.Pixel(8, y), Source(0, 8 - x0, y - s.dy - 1));
      }
    }
  }
}

TEST(ToolButton, FocusMarksOnlyWhileFocused) {
  const TBitmap glyph = NumberedGlyph();
  const TBitmap plain = DrawToolButton(glyph, 2, 15, 13, {}, kFace, kFrame);
  const TBitmap focused = DrawToolButton(glyph, 2, 15, 13, {.focused = true}, kFace, kFrame);
  EXPECT_EQ(focused.Pixel(4, 4), kFrame);   // the dotted rectangle 4 pixels in
  EXPECT_EQ(focused.Pixel(10, 8), kFrame);  // its right side, at x = 15 - 5
  EXPECT_NE(plain.Pixel(4, 4), kFrame);
  int differing = 0;
  for (int y = 0; y < 13; ++y)
    for (int x = 0; x < 15; ++x) differing += plain.Pixel(x, y) != focused.Pixel(x, y);
  // The rectangle spans columns 4 to 10 and rows 4 to 8, so its outline has 20 pixels. Filling it
  // would change 35 and break the upper bound.
  EXPECT_GT(differing, 8);
  EXPECT_LT(differing, 30) << "only the dotted rectangle differs";
}

}  // namespace
