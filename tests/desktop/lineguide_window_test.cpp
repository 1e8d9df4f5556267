#include <gtest/gtest.h>

#include <X11/keysym.h>

#include "art/stripes.h"
#include "guide_window.h"

namespace guides {
namespace {

// The line guide centred on a 1920 x 1080 screen.
constexpr Rect kPlace{626, 505, 667, 69};
constexpr Rect kToolbar{2, 2, 37, 47};  // over the strip, in window coordinates
constexpr Point kRedChip{26, 8}, kBlueChip{14, 8};

class LineGuideWindow : public ::testing::Test {
 protected:
  // Exactly columns 0 to 40 of rows 0 to 68, and row 0 from column 41 to 664.
  void ExpectStripAndLineShape() {
    const desk::ShapeMask shape = g.Shape();
    long wrong = 0;
    for (int y = 0; y < 69; ++y)
      for (int x = 0; x < 667; ++x) {
        const bool expected = x <= 40 || (y == 0 && x <= 664);
        if (shape.Contains(x, y) != expected && ++wrong < 5) ADD_FAILURE() << "shape wrong at " << x << "," << y;
      }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(shape.Area(), 41 * 69 + 624);
  }
  // The line shows `colour` along all 624 pixels, and nothing shows past it.
  ::testing::AssertionResult LineIs(Rgb colour) {
    long count = 0;
    if (g.WaitFor([&] { return (count = g.Shot().Count(colour, {41, 0, 624, 1})) == 624; }))
      return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << count << " of 624 line pixels are " << colour;
  }
  void RaiseGuide() {
    desk::Activate(g.x(), g.window());
    desk::Raise(g.x(), g.window());
    ASSERT_TRUE(g.WaitFor([&] {
      const auto order = desk::StackingOrder(g.x());
      return !order.empty() && order.back() == g.window();
    }));
    // A nested compositor shows the new order, and picks by it, a while later.
    ASSERT_TRUE(g.WaitFor([&] { return desk::ShownAsDrawn(g.x(), g.window()); }));
  }

  GuideWindow g{LINEGUIDE_BINARY};
};

TEST_F(LineGuideWindow, OpensCentredFramelessAndCutToStripAndLine) {
  EXPECT_EQ(g.Geometry(), kPlace);
  const auto extents = desk::GetProperty(g.x(), g.window(), "_NET_FRAME_EXTENTS");
  if (extents) {
    for (std::uint32_t v : extents->values) EXPECT_EQ(v, 0u);
  }
  ExpectStripAndLineShape();
  EXPECT_EQ(desk::WindowTitle(g.x(), g.window()), "lineguide");
}

TEST_F(LineGuideWindow, ShowsTheStripesAroundTheToolbarAndABlueLine) {
  const desk::Image shot = g.SettledShot();
  g.SaveScreen("start");
  const art::Picture stripe = art::RowStripe();
  long stripe_wrong = 0;
  for (int y = 0; y < 69; ++y)
    for (int x = 0; x <= 40; ++x)
      if (!kToolbar.Contains(x, y) && shot.pixel(x, y) != ToRgb(stripe.at(x, y))) ++stripe_wrong;
  EXPECT_EQ(stripe_wrong, 0) << "rows 0 to 68 of the stripe picture, around the toolbar panel";
  EXPECT_EQ(shot.Count(kBlue, {41, 0, 624, 1}), 624);
  // The chips: a 7 x 7 square of their colour inside a one-pixel frame.
  EXPECT_EQ(shot.Count(kBlue, {11, 5, 7, 7}), 49);
  EXPECT_EQ(shot.Count(kRed, {23, 5, 7, 7}), 49);
  EXPECT_EQ(shot.Count(kBlue, {10, 4, 9, 9}), 49);
  EXPECT_EQ(shot.Count(kRed, {22, 4, 9, 9}), 49);
}

TEST_F(LineGuideWindow, ChipsRecolourTheWholeLineAndNeverTheShape) {
  ASSERT_TRUE(LineIs(kBlue));
  g.Click(kRedChip.x, kRedChip.y);
  EXPECT_TRUE(LineIs(kRed));
  EXPECT_EQ(g.Shot().Count(kBlue, {41, 0, 478, 1}), 0) << "no blue left over the short lines";
  ExpectStripAndLineShape();
  // The same chip again changes nothing. The down nudge after it shows when
  // the program has handled both clicks.
  const Point before = g.Origin();
  g.Click(kRedChip.x, kRedChip.y);
  g.Click(12, 36);
  ASSERT_TRUE(g.WaitFor([&] { return g.Origin() == Point{before.x, before.y + 1}; })) << g.Origin();
  EXPECT_EQ(g.SettledShot().Count(kRed, {41, 0, 624, 1}), 624);
  g.Click(kBlueChip.x, kBlueChip.y);
  EXPECT_TRUE(LineIs(kBlue));
  ExpectStripAndLineShape();
}

TEST_F(LineGuideWindow, ClicksOffTheStripAndLineReachTheWindowBeneath) {
  const Window below = desk::CreatePlainWindow(g.x(), kPlace, {0, 200, 0}, "below");
  XSelectInput(g.x().dpy(), below, ButtonPressMask);
  // Kept on top, as in use: every click that reaches the window beneath raises
  // it, and mutter does so a while after the click, after a raise of the
  // guide's that the test asks for in between; above others, the guide stays
  // over it.
  RaiseGuide();
  desk::KeyTap(g.x(), XK_t);
  ASSERT_TRUE(g.WaitFor([&] { return desk::HasNetWmState(g.x(), g.window(), "_NET_WM_STATE_ABOVE"); }));
  RaiseGuide();
  // Each time a click on the line first, which the guide takes, then one
  // beside it, which must be the next press the window beneath sees.
  const Point line[] = {{664, 0}, {41, 0}, {300, 0}};
  const Point beside[] = {{665, 0}, {666, 0}, {41, 1}, {300, 30}, {664, 1}, {666, 68}, {41, 68}};
  int i = 0;
  for (const Point p : beside) {
    const Point on_line = line[i++ % 3];
    g.Click(on_line.x, on_line.y);
    g.Click(p.x, p.y);
    const auto press = desk::WaitForEvent(g.x(), below, ButtonPress);
    ASSERT_TRUE(press.has_value()) << p;
    EXPECT_EQ((Point{press->xbutton.x, press->xbutton.y}), p) << "after a click on the line at " << on_line;
  }
}

TEST_F(LineGuideWindow, DragsByTheUncoveredStripOnly) {
  const Point start = g.Origin();
  // The line, the toolbar panel's face, both chips, a nudge and the close button.
  for (const Point on : {Point{300, 0}, Point{664, 0}, Point{20, 14}, Point{36, 40}, kRedChip, kBlueChip, Point{12, 36},
                         Point{28, 38}}) {
    desk::Drag(g.x(), g.At(on), {g.At(on).x + 40, g.At(on).y + 30});
    EXPECT_EQ(g.Origin(), start) << "pressed at " << on;
  }
  EXPECT_TRUE(g.app().Running());
  EXPECT_TRUE(LineIs(kBlue)) << "a press on the red chip that ends off it is no click";
  // The band around the toolbar panel and the rows below it drag the window.
  Point expected = start;
  const struct {
    Point from;
    int dx, dy;
  } drags[] = {{{20, 60}, 37, -21}, {{0, 30}, -15, 8}, {{40, 1}, 3, 4}, {{20, 68}, -25, -9}};
  for (const auto& d : drags) {
    desk::Drag(g.x(), g.At(d.from), g.At(d.from.x + d.dx, d.from.y + d.dy), 12);
    expected = {expected.x + d.dx, expected.y + d.dy};
    EXPECT_TRUE(g.WaitFor([&] { return g.Origin() == expected; })) << "from " << d.from << ": " << g.Origin();
  }
  ExpectStripAndLineShape();
}

}  // namespace
}  // namespace guides
