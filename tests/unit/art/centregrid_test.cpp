/*
 * Checks the pixels that art::MarkPicture, art::BracketPicture and art::CentreStrip draw. Marks
 * and brackets are one pixel thick, so a count of one colour equal to the area proves them solid.
 * The strip's colour depends on x + y alone: its navy runs are written out by hand and compared
 * pixel by pixel. The top row's band widths and the shift from row to row have tests of their own,
 * so a failure shows which property broke.
 */
#include "art/centregrid.h"

#include <gtest/gtest.h>

#include "art_test_support.h"

namespace art_test {
namespace {

using art::kNavy;
using art::kYellow;

TEST(CentreGridLines, AreSolidInTheirColourAtTheirDesignedSizes) {
  for (const Rgb colour : {art::kRed, art::kBlack, art::kYellow, art::kAqua, Rgb{255, 0, 128}, art::kAzure}) {
    const Picture mark = art::MarkPicture(colour);
    EXPECT_EQ(mark.width, 1);
    EXPECT_EQ(mark.height, 507);
    EXPECT_EQ(Count(mark, colour), 507u);
    const Picture bracket = art::BracketPicture(colour);
    EXPECT_EQ(bracket.width, 792);
    EXPECT_EQ(bracket.height, 1);
    EXPECT_EQ(Count(bracket, colour), 792u);
  }
}

class CentreStripTest : public ::testing::Test {
 protected:
  const Picture strip = art::CentreStrip();
};

// The navy runs of k = x + y, first and last inclusive, as designed.
std::vector<std::pair<int, int>> DesignedNavyRuns() {
  std::vector<std::pair<int, int>> runs;
  for (int first = 5; first <= 265; first += 20) runs.push_back({first, first + 9});
  // This run is 9 long, so the starts after it fall at 4 modulo 20 instead of 5: the next is 304,
  // not 305.
  runs.push_back({285, 293});
  for (int first = 304; first <= 664; first += 20) runs.push_back({first, first + 9});
  runs.push_back({684, 692});
  // The 9 long run before moves the starts once more, to 3 modulo 20. As x + y ends at 720 + 20 =
  // 740, the run 723 to 732 is the last.
  runs.push_back({703, 712});
  runs.push_back({723, 732});
  return runs;
}

TEST_F(CentreStripTest, IsNavyExactlyOnTheDesignedRunsOfXPlusY) {
  ASSERT_EQ(strip.width, 721);
  ASSERT_EQ(strip.height, 21);
  const auto runs = DesignedNavyRuns();
  ASSERT_EQ(runs.size(), 14u + 1u + 19u + 3u);
  auto navy = [&](int k) {
    for (const auto& [first, last] : runs)
      if (k >= first && k <= last) return true;
    return false;
  };
  long yellow = 0;
  for (int y = 0; y < strip.height; ++y)
    for (int x = 0; x < strip.width; ++x) {
      ASSERT_EQ(strip.at(x, y), navy(x + y) ? kNavy : kYellow) << "x=" << x << " y=" << y;
      yellow += strip.at(x, y) == kYellow;
    }
  EXPECT_EQ(Count(strip, kNavy) + static_cast<std::size_t>(yellow), strip.pixels.size()) << "two colours only";
}

TEST_F(CentreStripTest, TopRowHasTenWideBandsButTwoNineWideOnes) {
  const Runs top = RowRuns(strip, 0);
  EXPECT_EQ(strip.at(0, 0), kYellow);
  EXPECT_EQ(strip.at(5, 0), kNavy);
  EXPECT_EQ(strip.at(0, 5), kNavy);
  ASSERT_EQ(top.front(), (std::pair{kYellow, 5}));
  std::vector<int> narrow;  // where the navy bands that are not 10 wide begin
  int x = 0;
  for (const auto& [colour, length] : top) {
    if (colour == kNavy && length != 10) narrow.push_back(x);
    if (colour == kNavy) {
      EXPECT_TRUE(length == 10 || length == 9) << "band at " << x;
    } else if (x > 0 && x + length < strip.width) {
      EXPECT_EQ(length, 10) << "yellow at " << x;
    }
    x += length;
  }
  EXPECT_EQ(narrow, (std::vector<int>{285, 684}));
  EXPECT_EQ(top.back(), (std::pair{kYellow, 8})) << "720 ends a yellow band begun at 713";
}

TEST_F(CentreStripTest, EachRowIsTheRowAboveMovedLeftByOne) {
  // Columns stop one short of the width: the last one has no pixel to its right in the row above.
  for (int y = 1; y < strip.height; ++y)
    for (int x = 0; x + 1 < strip.width; ++x)
      ASSERT_EQ(strip.at(x, y), strip.at(x + 1, y - 1)) << "x=" << x << " y=" << y;
}

}  // namespace
}  // namespace art_test
