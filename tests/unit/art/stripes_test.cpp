/*
 * Checks the two diagonal yellow and navy stripes, the 41 by 1024 row stripe and the column
 * stripe, which is the same picture turned anticlockwise. The row stripe is fixed by its top row,
 * its left column and the rule that a row is the one above moved right by one. The column stripe
 * is compared with the turned row stripe and, independently, with a formula in x + y, so an error
 * common to both pictures still shows.
 */
#include "art/stripes.h"

#include <gtest/gtest.h>

#include "art_test_support.h"

namespace art_test {
namespace {

using art::kNavy;
using art::kYellow;

class RowStripeTest : public ::testing::Test {
 protected:
  const Picture stripe = art::RowStripe();
};

TEST_F(RowStripeTest, IsYellowAndNavyOnlyInTheirCounts) {
  ASSERT_EQ(stripe.width, 41);
  ASSERT_EQ(stripe.height, 1024);
  ASSERT_EQ(stripe.pixels.size(), 41u * 1024u);
  EXPECT_EQ(Count(stripe, kYellow), 20994u);
  EXPECT_EQ(Count(stripe, kNavy), 20990u);  // together: every pixel
}

TEST_F(RowStripeTest, TopRowReadsFromTheLeft) {
  // The five runs add up to the width: 6 + 10 + 10 + 10 + 5 = 41.
  EXPECT_EQ(RowRuns(stripe, 0), (Runs{{kYellow, 6}, {kNavy, 10}, {kYellow, 10}, {kNavy, 10}, {kYellow, 5}}));
}

TEST_F(RowStripeTest, LeftColumnReadsFiveYellowThenTenNavyTenYellowInTurn) {
  const Runs runs = ColumnRuns(stripe, 0);
  ASSERT_GE(runs.size(), 2u);
  EXPECT_EQ(runs.front(), (std::pair{kYellow, 5}));
  // 1019 pixels after the first five: 101 full bands and a last one of 9.
  ASSERT_EQ(runs.size(), 1u + 102u);
  // Run 0 is the short yellow one, so odd runs are navy and even ones yellow. The last, run 102,
  // is yellow and cut to 9 by the bottom edge.
  for (std::size_t i = 1; i < runs.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(runs[i].first, i % 2 == 1 ? kNavy : kYellow);
    EXPECT_EQ(runs[i].second, i + 1 < runs.size() ? 10 : 9);
  }
}

TEST_F(RowStripeTest, EveryRowIsTheRowAboveMovedRightByOne) {
  // Row 0 and column 0 have no source pixel up and to the left; the two tests above fix them.
  for (int y = 1; y < stripe.height; ++y)
    for (int x = 1; x < stripe.width; ++x)
      ASSERT_EQ(stripe.at(x, y), stripe.at(x - 1, y - 1)) << "x=" << x << " y=" << y;
}

TEST_F(RowStripeTest, RowsRepeatEveryTwentySoTheLastRowShownEqualsRowSeven) {
  for (int x = 0; x < stripe.width; ++x) {
    // 767 = 38 * 20 + 7 and 1023 = 51 * 20 + 3.
    EXPECT_EQ(stripe.at(x, 767), stripe.at(x, 7)) << "x=" << x;
    EXPECT_EQ(stripe.at(x, 1023), stripe.at(x, 3)) << "x=" << x;  // the picture's last row
  }
}

TEST(ColumnStripeTest, IsTheRowStripeTurnedAQuarterTurnAnticlockwise) {
  const Picture row = art::RowStripe();
  const Picture col = art::ColumnStripe();
  ASSERT_EQ(col.width, row.height);
  ASSERT_EQ(col.height, row.width);
  // Anticlockwise: the row stripe's top-right corner becomes the top-left one.
  for (int y = 0; y < col.height; ++y)
    for (int x = 0; x < col.width; ++x)
      ASSERT_EQ(col.at(x, y), row.at(row.width - 1 - y, x)) << "x=" << x << " y=" << y;
}

TEST(ColumnStripeTest, FollowsItsOwnRule) {
  const Picture col = art::ColumnStripe();
  ASSERT_EQ(col.pixels.size(), 1024u * 41u);
  // Navy is where x + y modulo 20 lies in 5 to 14. The 15 moves that range to 0 to 9: a sum of 5
  // gives 20 % 20 = 0 and a sum of 14 gives 29 % 20 = 9.
  for (int y = 0; y < col.height; ++y)
    for (int x = 0; x < col.width; ++x)
      ASSERT_EQ(col.at(x, y), (x + y + 15) % 20 < 10 ? kNavy : kYellow) << "x=" << x << " y=" << y;
}

TEST(ColumnStripeTest, RowsBeginAsDrawnAndBandsRiseToTheRight) {
  const Picture col = art::ColumnStripe();
  ASSERT_EQ(col.width, 1024);
  ASSERT_EQ(col.height, 41);
  EXPECT_EQ(Count(col, kYellow), 20994u);
  EXPECT_EQ(Count(col, kNavy), 20990u);

  struct Case {
    int row;
    Rgb first;
    int length;
  };
  // At x = 0 the sum is the row number. Row 2 has 3 yellow pixels left before the sum reaches 5,
  // and row 15 starts a whole yellow band. Rows 20 and 40 repeat row 0.
  const Case cases[] = {{0, kYellow, 5}, {1, kYellow, 4},   {2, kYellow, 3},  {3, kYellow, 2}, {4, kYellow, 1},
                        {5, kNavy, 10},  {15, kYellow, 10}, {20, kYellow, 5}, {40, kYellow, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    const Runs runs = RowRuns(col, c.row);
    ASSERT_GE(runs.size(), 2u);
    EXPECT_EQ(runs[0], (std::pair{c.first, c.length}));
    EXPECT_EQ(runs[1].second, 10);
  }
  // Bands rise to the right: each row is the row above moved left by one.
  for (int y = 1; y < col.height; ++y)
    for (int x = 0; x + 1 < col.width; ++x) ASSERT_EQ(col.at(x, y), col.at(x + 1, y - 1)) << "x=" << x << " y=" << y;
}

}  // namespace
}  // namespace art_test
