#include <gtest/gtest.h>

#include <X11/keysym.h>

#include "extent_guide.h"

namespace guides {
namespace {

// The row guide, pressed and typed into through its real scroll bar and
// drop-down; the lines are read from the screen at column 300.
class RowGuideMeasures : public ::testing::Test {
 protected:
  ExtentGuideScreen s{kRowGuide};
  GuideWindow& g = s.g;
};

TEST_F(RowGuideMeasures, DraggingTheThumbMovesThroughThePositionsAndBackToTheMinimum) {
  s.Choose(3);
  desk::Drag(g.x(), g.At(7, 66), g.At(7, 126), 10);  // the thumb, from the top of the groove down
  int p = 0;
  ASSERT_TRUE(g.WaitFor([&] {
    p = g.Geometry().height;
    return p > 300 && s.LinesNow() == Lines{0, p / 3, 2 * (p / 3), p - 1};
  })) << "P "
      << p;
  // Quickly back past the top: the strip and lines follow P = 214, the window
  // keeps a height it had, and its shape is that of a window 214 high.
  desk::Drag(g.x(), g.At(7, 126), g.At(7, 20), 3);
  // The strip, and the edge lines and two dividers on rows 0, 71, 142, 213.
  ASSERT_TRUE(g.WaitFor([&] { return g.Shape().Area() == 41 * 214 + 4 * 471; })) << g.Shape().Area();
  EXPECT_GT(g.Geometry().height, 214);
  EXPECT_TRUE(s.LinesAt({0, 71, 142, 213}));
}

TEST_F(RowGuideMeasures, PickingFromTheListDividesAndTheLinesFollowTheExtent) {
  s.Choose(9);
  EXPECT_TRUE(s.LinesAt({0, 23, 46, 69, 92, 115, 138, 161, 184, 213}));
  s.Choose(3);
  EXPECT_TRUE(s.LinesAt({0, 71, 142, 213}));
  s.Grow(1);  // P = 215
  ASSERT_TRUE(g.WaitFor([&] { return g.Geometry().height == 215; }));
  EXPECT_TRUE(s.LinesAt({0, 71, 142, 214}));
  g.SaveScreen("three_rows");
}

TEST_F(RowGuideMeasures, TypedNumbersDivideAndOutOfRangeNumbersStopTheLines) {
  s.SelectAllAndType("5");
  EXPECT_TRUE(s.LinesAt({0, 42, 84, 126, 168, 213}));
  s.SelectAllAndType("1");
  desk::KeyTap(g.x(), XK_Return);  // Enter adds nothing to the list: choosing 5 below still finds it in place
  s.Grow(2);
  ASSERT_TRUE(g.WaitFor([&] { return g.Geometry().height == 216; }));
  EXPECT_TRUE(s.LinesAt({0, 42, 84, 126, 168, 215})) << "the dividers stay";
  s.Choose(5);
  EXPECT_TRUE(s.LinesAt({0, 43, 86, 129, 172, 215})) << "back in step";
  EXPECT_EQ(s.ErrorBox(), 0u);
}

}  // namespace
}  // namespace guides
