#include <gtest/gtest.h>

#include "art/stripes.h"
#include "guide_window.h"

namespace guides {
namespace {

class LineGuideToolbar : public ::testing::Test {
 protected:
  // The buttons in window coordinates (the toolbar panel is at 2, 2).
  static constexpr Rect kUp{5, 17, 15, 13}, kDown{5, 32, 15, 13}, kOnTop{21, 17, 15, 13}, kClose{21, 33, 15, 13};
  void Click(const Rect& button, Point within) { g.Click(button.x + within.x, button.y + within.y); }

  // The window at its place with the strip and the line drawn there.
  ::testing::AssertionResult StripAndLineAt(Point origin, Rgb line) {
    // The three stripe points lie off the toolbar panel. A window one pixel off its place fails
    // here even if its own picture is right, because the shot is cut at `origin`.
    const art::Picture stripe = art::RowStripe();
    desk::Image shot;
    const bool ok = g.WaitFor([&] {
      shot = desk::Screenshot(g.x(), {origin.x, origin.y, 667, 69});
      return shot.Count(line, {41, 0, 624, 1}) == 624 && shot.pixel(20, 60) == ToRgb(stripe.at(20, 60)) &&
             shot.pixel(0, 0) == ToRgb(stripe.at(0, 0)) && shot.pixel(40, 68) == ToRgb(stripe.at(40, 68));
    });
    if (ok) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "at " << origin << ": " << shot.Count(line, {41, 0, 624, 1})
                                         << " line pixels of " << line;
  }

  GuideWindow g{LINEGUIDE_BINARY};
};

TEST_F(LineGuideToolbar, NudgesMoveStripAndLineOnePixelAndPutThePointerBackOnTheButton) {
  const long area = g.Shape().Area();
  const struct {
    const Rect* button;
    int dy;
    Point pointer;
  } cases[] = {{&kUp, -1, {11, 23}}, {&kDown, 1, {11, 38}}};
  const Point clicked_at[] = {{1, 1}, {13, 10}, {7, 2}};  // whichever point of the button
  for (const auto& c : cases) {
    const Point start = g.Origin();
    for (int i = 0; i < 3; ++i) {
      Click(*c.button, clicked_at[i]);
      const Point pressed_at = desk::PointerPosition(g.x());
      const Point expected{start.x, start.y + c.dy * (i + 1)};
      ASSERT_TRUE(g.WaitFor([&] { return g.Origin() == expected; })) << g.Origin();
      EXPECT_TRUE(StripAndLineAt(expected, kBlue));
      if (g.WarpsMoveThePointer()) {
        EXPECT_TRUE(g.WaitFor([&] { return g.PointerInWindow() == c.pointer; }))
            << "click " << i + 1 << ": pointer at " << g.PointerInWindow();
      } else {
        // The window moves under the pointer, which stays where it pressed.
        EXPECT_EQ(desk::PointerPosition(g.x()), pressed_at) << "click " << i + 1;
      }
    }
  }
  EXPECT_EQ(g.Shape().Area(), area);
}

TEST_F(LineGuideToolbar, StayOnTopKeepsColourPlaceAndShape) {
  g.Click(26, 8);  // the red chip
  const Rect place = g.Geometry();
  ASSERT_TRUE(StripAndLineAt({place.x, place.y}, kRed));
  const Window other = desk::CreatePlainWindow(g.x(), {place.x + 100, place.y - 20, 300, 100}, {0, 160, 0}, "other");
  for (const bool above : {true, false}) {
    Click(kOnTop, {7, 6});
    ASSERT_TRUE(g.WaitFor([&] { return desk::HasNetWmState(g.x(), g.window(), "_NET_WM_STATE_ABOVE") == above; }));
    ASSERT_TRUE(g.RaiseOver(other, above));
    EXPECT_EQ(g.Geometry(), place);
    EXPECT_EQ(g.Shape().Area(), 41 * 69 + 624);
    if (above) {
      EXPECT_TRUE(StripAndLineAt({place.x, place.y}, kRed));
    } else {  // the other window (at column 100), its frame and its shadow now hide the line's far part
      // mutter's shadow of the other window's frame reaches 24 columns to its
      // left (to column 76), beyond openbox's and xfwm4's.
      const int clear = g.x().window_manager() == desk::WindowManager::kMutter ? 30 : 40;
      EXPECT_EQ(g.SettledShot().Count(kRed, {41, 0, clear, 1}), clear);
    }
  }
}

TEST_F(LineGuideToolbar, CloseEndsTheProgramWithStatusZero) {
  Click(kClose, {7, 6});
  const desk::ExitStatus status = g.app().WaitExit();
  EXPECT_TRUE(status.ok()) << status;
}

}  // namespace
}  // namespace guides
