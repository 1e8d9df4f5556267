/*
 * Checks the 16-colour palette and the 32 by 32 application icon built from it. The palette is
 * compared with a literal table, since the order of its entries matters as much as their values.
 * The icon is then tested three ways: its pixels must be palette colours, a table of rectangles
 * must give the right colour everywhere, and the stripes must mirror about the red one.
 */
#include "art/icon.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "art_test_support.h"

namespace art_test {
namespace {

using namespace art;  // the colour names

TEST(StandardPaletteTest, HoldsTheSixteenColoursInFourBitOrder) {
  // Bit 0 of an index stands for red, bit 1 for green and bit 2 for blue, at 128 below index 8 and
  // at 255 above it: 5 = 4 + 1 gives (128, 0, 128) and 13 = 8 + 5 gives (255, 0, 255). Index 8 has
  // none of the three bits and holds (192, 192, 192).
  const std::array<Rgb, 16> expected{{{0, 0, 0},
                                      {128, 0, 0},
                                      {0, 128, 0},
                                      {128, 128, 0},
                                      {0, 0, 128},
                                      {128, 0, 128},
                                      {0, 128, 128},
                                      {128, 128, 128},
                                      {192, 192, 192},
                                      {255, 0, 0},
                                      {0, 255, 0},
                                      {255, 255, 0},
                                      {0, 0, 255},
                                      {255, 0, 255},
                                      {0, 255, 255},
                                      {255, 255, 255}}};
  EXPECT_EQ(StandardPalette(), expected);
}

class AppIconTest : public ::testing::Test {
 protected:
  const Picture icon = AppIcon();
};

TEST_F(AppIconTest, IsThirtyTwoSquareInOpaquePaletteColours) {
  ASSERT_EQ(icon.width, 32);
  ASSERT_EQ(icon.height, 32);
  ASSERT_EQ(icon.pixels.size(), 32u * 32u);
  const auto& palette = StandardPalette();
  for (int y = 0; y < icon.height; ++y)
    for (int x = 0; x < icon.width; ++x)
      EXPECT_NE(std::find(palette.begin(), palette.end(), icon.at(x, y)), palette.end()) << "x=" << x << " y=" << y;
}

TEST_F(AppIconTest, EveryAreaHasItsColour) {
  struct Area {
    const char* what;
    int left, top, right, bottom;  // inclusive
    Rgb colour;
  };
  // Areas may share pixels when their colours agree: the left column and the bottom row both hold
  // (0, 31).
  const Area areas[] = {
      {"navy ground, left column", 0, 0, 0, 31, kNavy},
      {"navy ground, right columns", 29, 0, 31, 31, kNavy},
      {"navy ground, bottom row", 0, 31, 31, 31, kNavy},
      {"grey frame, left", 1, 0, 1, 30, kGrey},
      {"grey frame, right", 28, 0, 28, 30, kGrey},
      {"grey frame, bottom", 1, 30, 28, 30, kGrey},
      {"stripe 1", 2, 0, 3, 29, kAqua},
      {"stripe 2", 4, 0, 5, 29, kBlue},
      {"stripe 3", 6, 0, 7, 29, kFuchsia},
      {"stripe 4", 8, 0, 9, 29, kBlue},
      {"stripe 5", 10, 0, 11, 29, kYellow},
      {"stripe 6", 12, 0, 13, 29, kBlue},
      {"stripe 7", 14, 0, 15, 29, kRed},
      {"stripe 8", 16, 0, 17, 29, kBlue},
      {"stripe 9", 18, 0, 19, 29, kYellow},
      {"stripe 10", 20, 0, 21, 29, kBlue},
      {"stripe 11", 22, 0, 23, 29, kFuchsia},
      {"stripe 12", 24, 0, 25, 29, kBlue},
      {"stripe 13", 26, 0, 27, 29, kAqua},
  };
  std::array<bool, 32 * 32> covered{};
  for (const Area& a : areas) {
    SCOPED_TRACE(a.what);
    for (int y = a.top; y <= a.bottom; ++y)
      for (int x = a.left; x <= a.right; ++x) {
        EXPECT_EQ(icon.at(x, y), a.colour) << "x=" << x << " y=" << y;
        // Flags are set rather than areas summed, so a pixel in two areas counts once in the total
        // below.
        covered[y * 32 + x] = true;
      }
  }
  // The areas leave no pixel out.
  EXPECT_EQ(std::count(covered.begin(), covered.end(), true), 32 * 32);
}

// Column x pairs with 29 - x, so navy 0 meets 29, grey 1 meets 28 and the red columns 14 and 15
// meet each other.
TEST_F(AppIconTest, IsSymmetricAboutTheRedStripe) {
  // Columns 14 and 15 are the middle of columns 0 to 29; the two extra navy
  // columns 30 and 31 lie outside the mirror.
  for (int y = 0; y < icon.height; ++y)
    for (int x = 0; x <= 14; ++x) EXPECT_EQ(icon.at(x, y), icon.at(29 - x, y)) << "x=" << x << " y=" << y;
}

}  // namespace
}  // namespace art_test
