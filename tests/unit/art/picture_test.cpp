/*
 * Checks that a filled picture has its size and one colour throughout, and that its pixels lie in
 * one row-major vector which set and at address alike.
 */
#include "art/picture.h"

#include <gtest/gtest.h>

#include "art_test_support.h"

namespace art_test {
namespace {

TEST(PictureTest, FilledHasSizeAndColourEverywhere) {
  const Picture p = Picture::filled(3, 2, art::kAzure);
  EXPECT_EQ(p.width, 3);
  EXPECT_EQ(p.height, 2);
  ASSERT_EQ(p.pixels.size(), 6u);
  for (Rgb c : p.pixels) EXPECT_EQ(c, art::kAzure);
}

TEST(PictureTest, PixelsAreRowMajorTopRowFirst) {
  Picture p = Picture::filled(3, 2, art::kSilver);
  p.set(2, 0, art::kRed);   // end of the top row
  p.set(0, 1, art::kBlue);  // start of the second row
  // The index is y * width + x: (2, 0) gives 2 and (0, 1) gives 1 * 3 + 0 = 3.
  EXPECT_EQ(p.pixels[2], art::kRed);
  EXPECT_EQ(p.pixels[3], art::kBlue);
  EXPECT_EQ(p.at(2, 0), art::kRed);
  EXPECT_EQ(p.at(0, 1), art::kBlue);
  EXPECT_EQ(p.at(1, 0), art::kSilver);
  EXPECT_EQ(p.at(1, 1), art::kSilver);
}

}  // namespace
}  // namespace art_test
