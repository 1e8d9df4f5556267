#include <gtest/gtest.h>

#include "extent_guide.h"

namespace guides {
namespace {

TEST(RowGuideToolbar, NudgingPastTheScreenEdgeIsAllowed) {
  ExtentGuideScreen s{kRowGuide};
  GuideWindow& g = s.g;
  // Drag the window up to 30 pixels below the top of the screen (out of
  // reach of a manager's edge snapping), then nudge it past.
  const Point start = g.Origin();
  desk::Drag(g.x(), g.At(38, 190), {start.x + 38, 30 + 190}, 12);
  ASSERT_TRUE(g.WaitFor([&] { return g.Origin().y == 30; })) << g.Origin();
  for (int i = 0; i < 37; ++i) s.Click(kRowGuide.up, {7, 6});
  ASSERT_TRUE(g.WaitFor([&] { return g.Origin().y == -7; })) << g.Origin();
  EXPECT_TRUE(g.WaitFor([&] {
    return g.PointerInWindow() == Point{25, 87};
  })) << "the pointer still lands on the button, not at "
      << g.PointerInWindow();
}

}  // namespace
}  // namespace guides
