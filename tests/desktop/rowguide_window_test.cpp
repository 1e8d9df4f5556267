#include <gtest/gtest.h>

#include "art/icon.h"
#include "art/stripes.h"
#include "guide_window.h"

namespace guides {
namespace {

class RowGuideWindow : public ::testing::Test {
 protected:
  GuideWindow g{ROWGUIDE_BINARY};
};

// Areas of the strip that controls cover, in window coordinates.
const Rect kCovered[] = {
    {1, 12, 39, 22},   // the drop-down
    {15, 45, 24, 116}, // the toolbar panel
    {3, 46, 9, 164},   // the scroll bar, thinned
    {18, 164, 19, 9},  // the two chips
};

bool Covered(int x, int y) {
  for (const Rect& r : kCovered)
    if (r.Contains(x, y)) return true;
  return false;
}

TEST_F(RowGuideWindow, OpensCentredFramelessAndCutToItsControls) {
  EXPECT_EQ(g.Geometry(), (Rect{704, 433, 512, 214}));
  // Frameless: the window manager's frame is the window itself.
  const auto extents = desk::GetProperty(g.x(), g.window(), "_NET_FRAME_EXTENTS");
  if (extents) {
    for (std::uint32_t v : extents->values) EXPECT_EQ(v, 0u);
  }
  const desk::ShapeMask shape = g.Shape();
  long wrong = 0;
  for (int y = 0; y < 214; ++y)
    for (int x = 0; x < 512; ++x) {
      const bool expected = x <= 40 || y == 0 || y == 213;
      if (shape.Contains(x, y) != expected && ++wrong < 5) ADD_FAILURE() << "shape wrong at " << x << "," << y;
    }
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(shape.Area(), 41 * 214 + 2 * 471);
}

TEST_F(RowGuideWindow, ShowsTheStripeTheLinesTheLabelAndTheChips) {
  const desk::Image shot = g.SettledShot();
  g.SaveScreen("start");
  const art::Picture stripe = art::RowStripe();
  long stripe_wrong = 0;
  for (int y = 0; y < 214; ++y)
    for (int x = 0; x <= 40; ++x)
      if (!Covered(x, y) && shot.pixel(x, y) != ToRgb(stripe.at(x, y))) ++stripe_wrong;
  EXPECT_EQ(stripe_wrong, 0) << "the strip shows the stripe picture wherever no control covers it";

  EXPECT_EQ(shot.Count(kBlue, {41, 0, 471, 1}), 471);
  EXPECT_EQ(shot.Count(kBlue, {41, 213, 471, 1}), 471);
  // The chips: a 7 x 7 square of their colour inside a one-pixel frame.
  EXPECT_EQ(shot.Count(kBlue, {19, 165, 7, 7}), 49);
  EXPECT_EQ(shot.Count(kRed, {29, 165, 7, 7}), 49);
  EXPECT_LT(shot.Count(kBlue, {18, 164, 9, 9}), 81);
  // The extent label: yellow, with dark text, at columns 17 onwards, rows 111 to 124.
  const long yellow = shot.Count(kYellow, {17, 111, 20, 14});
  EXPECT_GT(yellow, 150);
  EXPECT_LT(yellow, 20 * 14 - 20) << "the label shows text";
  // The drop-down field is white with dark text.
  EXPECT_GT(shot.Count({255, 255, 255}, {3, 14, 20, 18}), 100);

  // The scroll bar spans columns 3 to 11 once thinned: the strip shows at 2 and 12.
  for (int y = 46; y < 210; ++y) {
    EXPECT_EQ(shot.pixel(2, y), ToRgb(stripe.at(2, y))) << y;
    EXPECT_EQ(shot.pixel(12, y), ToRgb(stripe.at(12, y))) << y;
  }
  long bar = 0;
  for (int y = 46; y < 210; ++y)
    for (int x = 3; x <= 11; ++x) bar += shot.pixel(x, y) != ToRgb(stripe.at(x, y));
  EXPECT_GT(bar, 9 * 164 * 9 / 10);
}

TEST_F(RowGuideWindow, SeeThroughOutsideItsShapeAndClicksPassBeneath) {
  // An ordinary window beneath the guide's empty middle.
  const Window below = desk::CreatePlainWindow(g.x(), {900, 500, 200, 100}, {0, 200, 0}, "below");
  XSelectInput(g.x().dpy(), below, ButtonPressMask | ExposureMask);
  desk::Activate(g.x(), g.window());
  desk::Raise(g.x(), g.window());
  ASSERT_TRUE(g.WaitFor([&] {
    const auto order = desk::StackingOrder(g.x());
    return !order.empty() && order.back() == g.window();
  }));
  ASSERT_TRUE(g.WaitFor([&] { return desk::Screenshot(g.x(), {950, 550, 1, 1}).pixel(0, 0) == Rgb{0, 200, 0}; }));
  desk::Click(g.x(), 950, 550);  // window (246, 117): not in the guide's shape
  EXPECT_TRUE(desk::WaitForEvent(g.x(), below, ButtonPress).has_value());
}

TEST_F(RowGuideWindow, DragsByTheStripOnly) {
  const Point start = g.Origin();
  // A press on a guide line, the toolbar panel's face and the extent label moves nothing.
  for (const Point on : {Point{300, 0}, Point{300, 213}, Point{17, 50}, Point{20, 118}}) {
    desk::Drag(g.x(), g.At(on), {g.At(on).x + 40, g.At(on).y + 30});
    EXPECT_EQ(g.Origin(), start) << "pressed at " << on;
  }
  // A press on an uncovered point of the strip drags the window by the drag.
  desk::Drag(g.x(), g.At(38, 190), g.At(38 + 37, 190 - 21), 12);
  EXPECT_TRUE(g.WaitFor([&] { return g.Origin() == Point{start.x + 37, start.y - 21}; })) << g.Origin();
  EXPECT_EQ(g.Shape().Area(), 41 * 214 + 2 * 471) << "the shape moves with the window";
}

TEST(RowGuideWithoutWindowManager, OpensCentredAndFollowsTheDragItself) {
  GuideWindow g(ROWGUIDE_BINARY, false);
  ASSERT_EQ(g.Origin(), (Point{704, 433}));
  EXPECT_EQ(g.Shape().Area(), 41 * 214 + 2 * 471);
  // Activated all the same: the scroll bar is thinned to columns 3 to 11.
  const art::Picture stripe = art::RowStripe();
  EXPECT_TRUE(g.WaitFor([&] {
    const desk::Image shot = g.Shot();
    return shot.pixel(2, 100) == ToRgb(stripe.at(2, 100)) && shot.pixel(12, 100) == ToRgb(stripe.at(12, 100)) &&
           shot.pixel(3, 100) != ToRgb(stripe.at(3, 100));
  }));
  desk::Drag(g.x(), g.At(38, 190), g.At(38 - 50, 190 + 25), 10);
  EXPECT_TRUE(g.WaitFor([&] { return g.Origin() == Point{654, 458}; })) << g.Origin();
}

TEST(RowGuideWithoutDisplay, SaysWhatItNeedsAndExitsWithStatusOne) {
  desk::XSession x(320, 200, false);
  const struct {
    const char* display;
    const char* said;
  } cases[] = {{"", "rowguide: DISPLAY is not set."}, {":64999", "rowguide: cannot open the X display \":64999\"."}};
  for (const auto& c : cases) {
    desk::App app(x, ROWGUIDE_BINARY, {}, {{"DISPLAY", c.display}});
    const desk::ExitStatus status = app.WaitExit();
    EXPECT_TRUE(status.exited(1)) << status;
    EXPECT_NE(app.Stderr().find(c.said), std::string::npos) << app.Stderr();
    EXPECT_NE(app.Stderr().find("It needs an X display"), std::string::npos);
  }
}

TEST(RowGuideInAWaylandSession, ComesUpOnTheXDisplayAllTheSame) {
  desk::XSession x(1920, 1080, true);
  desk::App app(x, ROWGUIDE_BINARY, {}, {{"QT_QPA_PLATFORM", "wayland"}, {"WAYLAND_DISPLAY", "wayland-0"},
                                        {"XDG_SESSION_TYPE", "wayland"}});
  const Window w = app.WaitForWindow();
  ASSERT_NE(w, 0u) << app.Describe();
  EXPECT_EQ(desk::RootGeometry(x, w), (Rect{704, 433, 512, 214}));
  const auto shape = desk::BoundingShape(x, w);
  ASSERT_TRUE(shape.has_value());
  EXPECT_EQ(desk::ShapeMask(*shape, 512, 214).Area(), 41 * 214 + 2 * 471);
}

TEST_F(RowGuideWindow, WindowListShowsTheTitleAndIcon) {
  const auto clients = desk::ClientList(g.x());
  EXPECT_NE(std::find(clients.begin(), clients.end(), g.window()), clients.end());
  EXPECT_EQ(desk::WindowTitle(g.x(), g.window()), "rowguide");
  const auto icons = desk::NetWmIcon(g.x(), g.window());
  const art::Picture icon = art::AppIcon();
  bool found = false;
  for (const auto& i : icons) {
    if (i.width != 32 || i.height != 32) continue;
    found = true;
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) {
        const std::uint32_t argb = i.argb[y * 32 + x];
        ASSERT_EQ(argb >> 24, 0xFFu) << "no transparent pixel";
        ASSERT_EQ((Rgb{std::uint8_t(argb >> 16), std::uint8_t(argb >> 8), std::uint8_t(argb)}), ToRgb(icon.at(x, y)))
            << x << "," << y;
      }
  }
  EXPECT_TRUE(found) << "a 32 x 32 icon";
}

TEST_F(RowGuideWindow, ClosingTheWindowEndsTheProgramWithStatusZero) {
  // As the window list's close would.
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = g.window();
  e.xclient.message_type = g.x().atom("_NET_CLOSE_WINDOW");
  e.xclient.format = 32;
  e.xclient.data.l[0] = 0;
  e.xclient.data.l[1] = 2;
  XSendEvent(g.x().dpy(), g.x().root(), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
  XSync(g.x().dpy(), False);
  const desk::ExitStatus status = g.app().WaitExit();
  EXPECT_TRUE(status.ok()) << status;
}

}  // namespace
}  // namespace guides
