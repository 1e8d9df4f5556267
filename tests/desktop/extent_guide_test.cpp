// What the row and the column guide do alike on the screen, each pressed at
// its own places: the scroll bar's arrows, the error box, the chips, dragging,
// the window list and the toolbar. Each guide's test files instantiate these.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <algorithm>

#include "art/icon.h"
#include "extent_guide.h"

namespace guides {

// --- at start ----------------------------------------------------------------

TEST_P(ExtentGuideTest, OpensCentredFramelessAndCutToItsControls) {
  EXPECT_EQ(g.Geometry(), places.place);
  // Frameless: the window manager's frame is the window itself.
  const auto extents = desk::GetProperty(g.x(), g.window(), "_NET_FRAME_EXTENTS");
  if (extents) {
    for (std::uint32_t v : extents->values) EXPECT_EQ(v, 0u);
  }
  const desk::ShapeMask shape = g.Shape();
  long wrong = 0, area = 0;
  for (int y = 0; y < places.place.height; ++y)
    for (int x = 0; x < places.place.width; ++x) {
      area += places.in_shape_at_start(x, y);
      if (shape.Contains(x, y) != places.in_shape_at_start(x, y) && ++wrong < 5)
        ADD_FAILURE() << "shape wrong at " << x << "," << y;
    }
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(shape.Area(), area);
}

TEST_P(ExtentGuideTest, ShowsTheStripeTheChipsTheLabelAndTheThinScrollBar) {
  const desk::Image shot = g.SettledShot();
  g.SaveScreen("start");
  const Rect strip = places.strip;
  auto covered = [&](int x, int y) {
    return std::any_of(places.over_strip.begin(), places.over_strip.end(),
                       [&](const Rect& r) { return r.Contains(x, y); });
  };
  long stripe_wrong = 0;
  for (int y = strip.y; y < std::min(strip.y + strip.height, shot.height()); ++y)
    for (int x = strip.x; x < strip.x + strip.width; ++x)
      if (!covered(x, y) && shot.pixel(x, y) != s.StripAt(x, y)) ++stripe_wrong;
  EXPECT_EQ(stripe_wrong, 0) << "the strip shows the stripe picture wherever no control covers it";
  // The chips: a 7 x 7 square of their colour inside a one-pixel frame.
  for (const auto& [chip, colour] : {std::pair{places.red_chip, kRed}, std::pair{places.blue_chip, kBlue}}) {
    EXPECT_EQ(shot.Count(colour, {chip.x + 1, chip.y + 1, 7, 7}), 49);
    EXPECT_EQ(shot.Count(colour, chip), 49);
  }
  // The extent label: yellow, with dark text.
  const long yellow = shot.Count(kYellow, places.label);
  EXPECT_GT(yellow, 150);
  EXPECT_LT(yellow, 20 * 14 - 20) << "the label shows text";
  EXPECT_TRUE(s.ScrollBarIsThin(shot));
}

// --- measuring ---------------------------------------------------------------

TEST_P(ExtentGuideTest, TheScrollBarsArrowsMoveTheExtentOnePixelAClickAndTheWindowStaysAboveTheMinimum) {
  const long area = g.Shape().Area();
  const int far = places.at_start.back();
  s.Grow(3);
  ASSERT_TRUE(g.WaitFor([&] { return s.WindowExtent() == places.min_extent + 3; })) << g.Geometry();
  EXPECT_TRUE(s.LinesAt({0, far + 3})) << "no divider moves right after start";
  // And back: the window follows down to one above the minimum, never to it;
  // at the minimum the strip and lines follow while the window keeps its extent.
  s.Shrink(3);
  EXPECT_TRUE(g.WaitFor([&] { return g.Shape().Area() == area; })) << g.Shape().Area();
  // The window's own resize may land after its shape (mutter's answer does).
  EXPECT_TRUE(g.WaitFor([&] { return s.WindowExtent() == places.min_extent + 1; })) << s.WindowExtent();
  EXPECT_TRUE(s.LinesAt(places.at_start));
}

TEST_P(ExtentGuideTest, DeletingTheStartTextLetterByLetterBringsUpTheErrorThreeTimes) {
  const long area = g.Shape().Area();
  s.ClickIntoField();
  desk::KeyTap(g.x(), XK_End);
  for (int i = 0; i < 3; ++i) {
    desk::KeyTap(g.x(), XK_BackSpace);
    ASSERT_TRUE(s.WaitForErrorBox()) << "box " << i + 1;
    EXPECT_TRUE(desk::HasNetWmState(g.x(), s.ErrorBox(), "_NET_WM_STATE_MODAL"));
    if (i == 0) {
      // While the box is open the guide takes no input: a nudge does nothing.
      const Point before = g.Origin();
      s.Click(places.right, {7, 6});
      EXPECT_EQ(g.Origin(), before);
      g.SaveScreen("error_box");
    }
    s.CloseErrorBox();
  }
  EXPECT_EQ(s.ErrorBox(), 0u);
  EXPECT_TRUE(s.LinesAt(places.at_start));
  EXPECT_EQ(g.Shape().Area(), area);
}

TEST_P(ExtentGuideTest, TheChipsRecolourEveryLineParkedOnesIncludedAndLeaveTheShape) {
  s.Choose(4);
  ASSERT_TRUE(s.LinesAt(places.four_at_start));
  const long area = g.Shape().Area();
  s.Click(places.red_chip.Centre());
  EXPECT_TRUE(s.LinesAt(places.four_at_start, kRed));
  EXPECT_EQ(s.LinesNow(kBlue), Lines{});
  EXPECT_EQ(g.Shape().Area(), area);
  s.Choose(9);  // the parked dividers come out red
  EXPECT_TRUE(s.LinesAt(places.nine_at_start, kRed));
  s.Click(places.blue_chip.Centre());
  EXPECT_TRUE(s.LinesAt(places.nine_at_start, kBlue));
}

// --- the window --------------------------------------------------------------

TEST_P(ExtentGuideTest, SeeThroughOutsideItsShapeAndClicksPassBeneath) {
  // An ordinary window beneath the guide's empty middle.
  const Point at = g.At(places.see_through);
  const Window below = desk::CreatePlainWindow(g.x(), {at.x - 20, at.y - 20, 40, 40}, {0, 200, 0}, "below");
  XSelectInput(g.x().dpy(), below, ButtonPressMask | ExposureMask);
  desk::Activate(g.x(), g.window());
  desk::Raise(g.x(), g.window());
  ASSERT_TRUE(g.WaitFor([&] {
    const auto order = desk::StackingOrder(g.x());
    return !order.empty() && order.back() == g.window();
  }));
  ASSERT_TRUE(g.WaitFor([&] { return desk::Screenshot(g.x(), {at.x, at.y, 1, 1}).pixel(0, 0) == Rgb{0, 200, 0}; }));
  desk::Click(g.x(), at.x, at.y);
  EXPECT_TRUE(desk::WaitForEvent(g.x(), below, ButtonPress).has_value());
}

TEST_P(ExtentGuideTest, DragsByTheStripOnly) {
  const Point start = g.Origin();
  const long area = g.Shape().Area();
  // A press on a guide line, the toolbar panel's face or the extent label moves nothing.
  std::vector<Point> presses = places.on_lines;
  presses.push_back(places.panel_face);
  presses.push_back(places.label.Centre());
  for (const Point on : presses) {
    desk::Drag(g.x(), g.At(on), {g.At(on).x + 40, g.At(on).y + 30});
    EXPECT_EQ(g.Origin(), start) << "pressed at " << on;
  }
  // A press on an uncovered point of the strip drags the window by the drag.
  const Point strip = places.uncovered;
  desk::Drag(g.x(), g.At(strip), g.At(strip.x + 37, strip.y - 21), 12);
  EXPECT_TRUE(g.WaitFor([&] { return g.Origin() == Point{start.x + 37, start.y - 21}; })) << g.Origin();
  EXPECT_EQ(g.Shape().Area(), area) << "the shape moves with the window";
}

TEST_P(ExtentGuideTest, WindowListShowsTheTitleAndIcon) {
  const auto clients = desk::ClientList(g.x());
  EXPECT_NE(std::find(clients.begin(), clients.end(), g.window()), clients.end());
  EXPECT_EQ(desk::WindowTitle(g.x(), g.window()), places.name);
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

TEST_P(ExtentGuideTest, ClosingTheWindowFromTheWindowListEndsTheProgramWithStatusZero) {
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

// --- the toolbar -------------------------------------------------------------

TEST_P(ExtentGuideTest, EachToolButtonShowsItsPictureUnfocusedBeforeAndAfterAClick) {
  const Rgb face = g.SettledShot().pixel(places.panel_face.x, places.panel_face.y);
  EXPECT_TRUE(s.PicturesShown(face));
  // After any tool button click no button shows focus marks. The clicks are
  // handled in turn: once the last nudge has moved the window back, all are.
  // A nudge moves the window before it puts the pointer back, so the next
  // press waits for the pointer, as a user's hand would.
  const Point start = g.Origin();
  s.Click(places.right, {3, 3});
  if (g.WarpsMoveThePointer())
    ASSERT_TRUE(g.WaitFor([&] { return g.PointerInWindow() == places.right.pointer; }));
  else
    ASSERT_TRUE(g.WaitFor([&] { return g.Origin() == Point{start.x + 1, start.y}; }));
  s.Click(places.on_top, {10, 10});
  s.Click(places.on_top, {2, 2});
  s.Click(places.left, {5, 5});
  ASSERT_TRUE(g.WaitFor([&] { return g.Origin() == start; })) << g.Origin() << " not " << start;
  EXPECT_FALSE(desk::HasNetWmState(g.x(), g.window(), "_NET_WM_STATE_ABOVE")) << "clicked twice";
  EXPECT_TRUE(s.PicturesShown(face));
}

TEST_P(ExtentGuideTest, NudgesMoveOnePixelAndPutThePointerBackOnTheButton) {
  const struct {
    const ToolButton* button;
    int dx, dy;
  } cases[] = {{&places.right, 1, 0}, {&places.left, -1, 0}, {&places.up, 0, -1}, {&places.down, 0, 1}};
  const Point clicked_at[] = {{1, 1}, {11, 10}, {7, 2}, {2, 11}};  // whichever point of the button
  for (const auto& c : cases) {
    const Point start = g.Origin();
    for (int i = 0; i < 4; ++i) {
      s.Click(*c.button, clicked_at[i]);
      const Point pressed_at = desk::PointerPosition(g.x());
      const Point expected{start.x + c.dx * (i + 1), start.y + c.dy * (i + 1)};
      ASSERT_TRUE(g.WaitFor([&] { return g.Origin() == expected; })) << c.button->name << " " << g.Origin();
      if (g.WarpsMoveThePointer()) {
        EXPECT_TRUE(g.WaitFor([&] { return g.PointerInWindow() == c.button->pointer; }))
            << c.button->name << " click " << i + 1 << ": pointer at " << g.PointerInWindow();
      } else {
        // The window moves under the pointer, which stays where it pressed.
        ASSERT_TRUE(desk::SyncWithWindowManager(g.x()));
        EXPECT_EQ(desk::PointerPosition(g.x()), pressed_at) << c.button->name << " click " << i + 1;
      }
    }
  }
}

TEST_P(ExtentGuideTest, StayOnTopPutsTheWindowAboveOthersAndBackKeepingEverything) {
  // Give the window an extent, a division and a colour first.
  s.Grow(5);
  s.Choose(3);
  s.Click(places.red_chip.Centre());
  ASSERT_TRUE(g.WaitFor([&] { return s.WindowExtent() == places.min_extent + 5; }));
  const int p = places.min_extent + 5;
  const Lines lines{0, p / 3, 2 * (p / 3), places.at_start.back() + 5};
  ASSERT_TRUE(s.LinesAt(lines, kRed));
  const Rect place = g.Geometry();
  const long area = g.Shape().Area();

  // Over the guide's empty middle, clear of the lines read and of the scroll bar.
  const Point middle = g.At(places.see_through);
  const Window other = desk::CreatePlainWindow(g.x(), {middle.x - 20, middle.y - 20, 40, 40}, {0, 160, 0}, "other");
  for (const bool above : {true, false}) {
    s.Click(places.on_top, {6, 6});
    ASSERT_TRUE(g.WaitFor([&] { return desk::HasNetWmState(g.x(), g.window(), "_NET_WM_STATE_ABOVE") == above; }));
    ASSERT_TRUE(g.RaiseOver(other, above));
    EXPECT_EQ(g.Geometry(), place);
    EXPECT_EQ(g.Shape().Area(), area);
    EXPECT_TRUE(s.LinesAt(lines, kRed));
    EXPECT_TRUE(s.ScrollBarIsThin(g.SettledShot()));
  }
}

TEST_P(ExtentGuideTest, CloseEndsTheProgramAtOnce) {
  s.Click(places.close, {7, 6});
  const desk::ExitStatus status = g.app().WaitExit();
  EXPECT_TRUE(status.ok()) << status;
}

TEST_P(ExtentGuideTest, CloseEndsTheProgramWhenOnTop) {
  s.Click(places.on_top, {7, 6});
  ASSERT_TRUE(g.WaitFor([&] { return desk::HasNetWmState(g.x(), g.window(), "_NET_WM_STATE_ABOVE"); }));
  s.Click(places.close, {2, 2});
  const desk::ExitStatus status = g.app().WaitExit();
  EXPECT_TRUE(status.ok()) << status;
}

}  // namespace guides
