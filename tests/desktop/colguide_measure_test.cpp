#include <gtest/gtest.h>

#include "extent_guide.h"

namespace guides {
namespace {

// The column guide, widened with its real scroll bar and divided with its
// real drop-down; the lines are read from the screen along row 100.
class ColumnGuideMeasures : public ::testing::Test {
 protected:
  // Where the thumb's middle lies at extent p: on this desktop the 184 x 9
  // bar has 13-pixel arrow buttons and a 28-pixel thumb that travels 130
  // pixels from column 26 while P goes from 213 to 1024.
  static Point Thumb(int p) { return {26 + 14 + (p - 213) * 130 / 811, 512}; }

  // The window's width once it has stopped changing for a moment.
  int SettledWidth() {
    int last = s.WindowExtent();
    while (g.WaitFor([&] { return s.WindowExtent() != last; }, desk::Duration(300))) last = s.WindowExtent();
    return last;
  }
  // Drags the thumb near `p`, then clicks the arrows until the window is p
  // wide; every click is handled in turn, so a count read too early is made
  // good in the next round.
  void WidenTo(int p) {
    const int from = s.WindowExtent();
    desk::Drag(g.x(), g.At(Thumb(from)), g.At(Thumb(p).x, 512), 4);
    ASSERT_TRUE(g.WaitFor([&] { return s.WindowExtent() > from; })) << "the thumb moved";
    for (int round = 0; round < 4 && s.WindowExtent() != p; ++round) {
      const int now = SettledWidth();
      if (now < p) s.Grow(p - now);
      if (now > p) s.Shrink(now - p);
      g.WaitFor([&] { return s.WindowExtent() == p; });
    }
    ASSERT_EQ(s.WindowExtent(), p);
  }
  // The thumb from extent p straight past the bar's left end in one move.
  void StraightBackToTheMinimum(int p) { desk::Drag(g.x(), g.At(Thumb(p)), g.At(2, 512), 1); }

  // The extent label's pixels.
  desk::Image Label() { return desk::Screenshot(g.x(), {g.At(80, 488).x, g.At(80, 488).y, 20, 14}); }

  ExtentGuideScreen s{kColumnGuide};
  GuideWindow& g = s.g;
};

bool SamePixels(const desk::Image& a, const desk::Image& b) {
  if (a.width() != b.width() || a.height() != b.height()) return false;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x)
      if (a.pixel(x, y) != b.pixel(x, y)) return false;
  return true;
}

TEST_F(ColumnGuideMeasures, OneStepRightWidensTheStripAndMovesTheFarEdgeLine) {
  const desk::Image label_213 = Label();
  s.Grow(1);
  EXPECT_TRUE(s.LinesAt({0, 213}));
  EXPECT_EQ(g.Geometry(), (Rect{853, 279, 214, 521})) << "the width it already had";
  EXPECT_TRUE(g.WaitFor([&] { return g.Shape().Area() == 2 * 478 + 214 * 41; })) << "the strip is 214 wide";
  const desk::Image shot = g.SettledShot();
  for (int y = 480; y < 521; ++y) EXPECT_EQ(shot.pixel(213, y), s.StripAt(213, y)) << y;
  EXPECT_FALSE(SamePixels(Label(), label_213)) << "the label reads another number";
  s.Shrink(1);
  EXPECT_TRUE(s.LinesAt({0, 212}));
  EXPECT_TRUE(g.WaitFor([&] { return SamePixels(Label(), label_213); })) << "and \" 213\" again";
}

TEST_F(ColumnGuideMeasures, FromSixHundredStraightBackTo213TheWindowKeepsItsWidthAndTheShapeIsA213Guide) {
  s.Choose(3);
  WidenTo(600);
  EXPECT_TRUE(s.LinesAt({0, 200, 400, 599}));
  StraightBackToTheMinimum(600);
  EXPECT_TRUE(s.LinesAt({0, 71, 142, 212}));
  EXPECT_TRUE(g.WaitFor([&] { return g.Shape().Area() == 4 * 478 + 213 * 41; })) << g.Shape().Area();
  EXPECT_EQ(g.Geometry().width, 600);
  const desk::ShapeMask shape = g.Shape();
  for (int x = 213; x < 600; ++x)
    for (const int y : {0, 100, 479, 480, 520}) ASSERT_FALSE(shape.Contains(x, y)) << x << "," << y;
}

TEST_F(ColumnGuideMeasures, TheWorkedColumnsAt213_500And1024) {
  const struct {
    int n;
    Lines at;
  } at_213[] = {{2, {0, 105, 212}}, {3, {0, 71, 142, 212}}, {9, {0, 23, 46, 69, 92, 115, 138, 161, 184, 212}}},
    at_500[] = {{9, {0, 55, 110, 165, 220, 275, 330, 385, 440, 499}}, {3, {0, 166, 332, 499}}, {2, {0, 249, 499}}},
    at_1024[] = {{2, {0, 511, 1023}}, {3, {0, 341, 682, 1023}}, {9, {0, 113, 226, 339, 452, 565, 678, 791, 904, 1023}}};
  for (const auto& c : at_213) {
    s.Choose(c.n);
    EXPECT_TRUE(s.LinesAt(c.at)) << "P 213, N " << c.n;
  }
  WidenTo(500);  // with nine columns, which follow
  for (const auto& c : at_500) {
    if (c.n != 9) s.Choose(c.n);
    EXPECT_TRUE(s.LinesAt(c.at)) << "P 500, N " << c.n;
  }
  desk::Drag(g.x(), g.At(Thumb(500)), g.At(300, 512), 4);  // past the bar's right end
  ASSERT_TRUE(g.WaitFor([&] { return s.WindowExtent() == 1024; })) << s.WindowExtent();
  for (const auto& c : at_1024) {
    if (c.n != 2) s.Choose(c.n);
    EXPECT_TRUE(s.LinesAt(c.at)) << "P 1024, N " << c.n;
  }
  // The strip shows the picture's whole width.
  const desk::Image shot = g.SettledShot();
  for (int x = 200; x < 1024; ++x) ASSERT_EQ(shot.pixel(x, 518), s.StripAt(x, 518)) << x;
}

}  // namespace
}  // namespace guides
