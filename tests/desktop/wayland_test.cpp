#include <gtest/gtest.h>

#include <X11/extensions/shape.h>

#include "weston_session.h"

// Each guide in a Wayland session: Weston with XWayland. Weston draws an X
// window without its X shape and refuses a client's move without a word.
namespace guides {
namespace {

constexpr desk::Rgb kDesktop{0, 200, 0}, kYellow{255, 255, 0};
constexpr int kOutputWidth = 1280, kOutputHeight = 800;

struct Guide {
  const char* name;
  const char* binary;
  desk::Point nudge;  // a nudge button's point the pointer is put back on, in window coordinates
  desk::Point step;   // which way it moves the window
  bool pointer_follows;
};

const Guide kGuides[] = {
    {"rowguide", ROWGUIDE_BINARY, {25, 71}, {1, 0}, true},
    {"colguide", COLGUIDE_BINARY, {33, 494}, {1, 0}, true},
    {"lineguide", LINEGUIDE_BINARY, {11, 38}, {0, 1}, true},
    {"centregrid", CENTREGRID_BINARY, {319, 510}, {1, 0}, false},
};

void PrintTo(const Guide& guide, std::ostream* out) { *out << guide.name; }

class WaylandSession : public ::testing::TestWithParam<Guide> {
 protected:
  void SetUp() override {
    app_.emplace(weston_.Launch(GetParam().binary));
    window_ = weston_.WaitForWindow(app_->pid());
    ASSERT_NE(window_, 0u) << app_->Describe() << "\n" << weston_.Log();
    XSelectInput(weston_.xwayland(), window_, StructureNotifyMask);
    XSync(weston_.xwayland(), False);
    // Shown as the user sees it: Weston's fade-in over, and the guide drawn
    // where XWayland has put it (first at Weston's place for new windows,
    // then where the guide asked to be).
    weston_.MovePointer({kOutputWidth - 1, kOutputHeight - 1});  // Weston draws its pointer into the output
    ASSERT_TRUE(desk::WaitUntil(
        [&] {
          const desk::Rect g = Geometry();
          const desk::Image screen = weston_.Screen();
          return screen.pixel(5, kOutputHeight - 5) == kDesktop && screen.Count(kYellow, g) > 100 && Geometry() == g;
        },
        desk::kStartTimeout))
        << GetParam().name << " never shows at " << Geometry();
  }

  desk::Rect Geometry() { return weston_.Geometry(window_).value_or(desk::Rect{}); }
  desk::Point Origin() {
    const desk::Rect g = Geometry();
    return {g.x, g.y};
  }

  // The window's X shape, as XWayland has it, over its whole rectangle.
  desk::ShapeMask Shape() {
    const desk::Rect g = Geometry();
    int count = 0, ordering = 0;
    XRectangle* rects = XShapeGetRectangles(weston_.xwayland(), window_, ShapeBounding, &count, &ordering);
    std::vector<desk::Rect> list;
    for (int i = 0; i < count; ++i) list.push_back({rects[i].x, rects[i].y, rects[i].width, rects[i].height});
    if (rects) XFree(rects);
    return desk::ShapeMask(list, g.width, g.height);
  }

  // Forgets the ConfigureNotify events the window got so far.
  void ForgetConfigureEvents() {
    XSync(weston_.xwayland(), False);
    XEvent e;
    while (XCheckTypedWindowEvent(weston_.xwayland(), window_, ConfigureNotify, &e)) {
    }
  }
  // The next synthetic ConfigureNotify the window gets (as a window manager
  // that refuses a request sends it, or the program itself): where it says
  // the window is. Nothing if none comes within the timeout.
  std::optional<desk::Point> NextAnnouncedPlace() {
    std::optional<desk::Point> place;
    desk::WaitUntil([&] {
      XEvent e;
      while (XCheckTypedWindowEvent(weston_.xwayland(), window_, ConfigureNotify, &e))
        if (e.xconfigure.send_event) place = desk::Point{e.xconfigure.x, e.xconfigure.y};
      return place.has_value();
    });
    return place;
  }

  WestonSession weston_{kOutputWidth, kOutputHeight, kDesktop};
  std::optional<desk::App> app_;
  Window window_ = 0;
};

// The compositor's output shows the desktop wherever the window's region does
// not reach: the desktop's own colour, or that colour darkened where Weston
// lays its drop shadow beneath the window; never the window's face or black.
TEST_P(WaylandSession, TheDesktopShowsThroughWhereverTheRegionDoesNotReach) {
  const desk::Rect g = Geometry();
  const desk::ShapeMask shape = Shape();
  ASSERT_GT(shape.Area(), 0);
  const desk::Image screen = weston_.Screen();
  long see_through = 0, desktop = 0, shaded = 0;
  std::vector<std::string> wrong;
  for (int y = 0; y < g.height; ++y)
    for (int x = 0; x < g.width; ++x) {
      if (shape.Contains(x, y) || !desk::Rect{0, 0, kOutputWidth, kOutputHeight}.Contains(g.x + x, g.y + y)) continue;
      ++see_through;
      const desk::Rgb c = screen.pixel(g.x + x, g.y + y);
      if (c == kDesktop) {
        ++desktop;
      } else if (c.r == 0 && c.b == 0 && c.g > 0 && c.g < kDesktop.g) {
        ++shaded;
      } else if (wrong.size() < 5) {
        std::ostringstream s;
        s << c << " at " << x << "," << y;
        wrong.push_back(s.str());
      }
    }
  EXPECT_TRUE(wrong.empty()) << GetParam().name << ": " << see_through - desktop - shaded
                             << " see-through pixels show neither the desktop nor its shadow, e.g. " << wrong[0];
  EXPECT_GT(desktop, 0) << "somewhere it shows the desktop as it is";
  if (HasFailure()) screen.SavePng(std::string(DESK_FAILURE_SHOT_DIR) + "/wayland." + GetParam().name + ".png");
}

// Weston refuses a client's move without a word: after each nudge the guide
// learns that it stayed where it is, so the next nudge starts from there and
// the pointer goes back onto the button each time, never a pixel further.
TEST_P(WaylandSession, ARefusedNudgeLeavesTheGuideWhereItReallyIs) {
  const Guide& guide = GetParam();
  const desk::Point origin = Origin();
  const desk::Point button{origin.x + guide.nudge.x, origin.y + guide.nudge.y};
  for (int i = 1; i <= 3; ++i) {
    const desk::Point before = weston_.XWaylandPointer();
    ForgetConfigureEvents();
    weston_.Click(button);
    if (guide.pointer_follows) {
      // Where the program sends the pointer: its button, had the window moved.
      const desk::Point expected{button.x + guide.step.x, button.y + guide.step.y};
      desk::Point at;
      EXPECT_TRUE(desk::WaitUntil([&] { return (at = weston_.XWaylandPointer()) == expected; }))
          << guide.name << " nudge " << i << ": pointer at " << at << ", not " << expected << " (was " << before << ")";
    }
    const auto announced = NextAnnouncedPlace();
    ASSERT_TRUE(announced.has_value()) << guide.name << " nudge " << i << ": the guide never takes its place back";
    EXPECT_EQ(*announced, origin) << guide.name << " nudge " << i;
    EXPECT_EQ(Origin(), origin) << "Weston keeps the window where it was";
  }
}

INSTANTIATE_TEST_SUITE_P(Weston, WaylandSession, ::testing::ValuesIn(kGuides),
                         [](const ::testing::TestParamInfo<Guide>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace guides
