#include <gtest/gtest.h>

#include "art/centregrid.h"
#include "guide_window.h"

namespace guides {
namespace {

// The template as designed, in window coordinates: step n on the columns
// 363 - 40 n and 363 + 40 n, its line colour, its labels' colour and caption
// ink (the "7" has white boxes with black text; the rest dark text).
constexpr Rgb kBlack{0, 0, 0}, kAqua{0, 255, 255}, kLime{0, 255, 0}, kFuchsia{255, 0, 255}, kWhite{255, 255, 255};
struct Step {
  Rgb line, label;
};
const Step kSteps[] = {
    {kRed, kYellow},    {kBlack, kYellow},        {kYellow, kYellow}, {kBlack, kLime},          {kAqua, kYellow},
    {kBlack, kFuchsia}, {{255, 0, 128}, kYellow}, {kBlack, kWhite},   {{0, 128, 255}, kYellow}, {kBlack, kAqua},
};
constexpr int kLabelRows[] = {16, 238, 460};
constexpr Rgb kInk = kBlack;  // the "7"'s own text colour, and the desktop's text colour here
// The window beneath the guide, in window coordinates: everything from row 30
// down (a window manager keeps its title bar on the screen).
constexpr Rgb kGround{0, 200, 0};
constexpr Rect kBeneath{-10, 30, 760, 495};

int Column(int n, int side) { return side == 0 ? 363 - 40 * n : 363 + 40 * n; }
int Sides(int n) { return n == 0 ? 1 : 2; }
int Foot(int n) { return n == 0 ? 464 : 470 + 3 * n; }  // a mark's last row

struct Box {
  Rect at;
  int step;
};
std::vector<Box> LabelBoxes() {
  std::vector<Box> boxes;
  for (int n = 0; n <= 9; ++n)
    for (int side = 0; side < Sides(n); ++side)
      for (int top : kLabelRows) {
        const bool label18 = n == 9 && side == 0 && top == 16;  // the one stands at left 2
        boxes.push_back({{label18 ? 2 : Column(n, side) - 2, top, n == 0 ? 5 : 4, 8}, n});
      }
  return boxes;
}

std::vector<Rect> DesignedRectangles() {
  std::vector<Rect> rects;
  for (int n = 0; n <= 9; ++n) {
    for (int side = 0; side < Sides(n); ++side) rects.push_back({Column(n, side), 0, 1, Foot(n) + 1});
    if (n > 0) rects.push_back({Column(n, 0), 471 + 3 * n, 80 * n + 1, 1});
  }
  for (const Box& b : LabelBoxes()) rects.push_back(b.at);
  rects.push_back({3, 500, 721, 21});    // the strip
  rects.push_back({298, 502, 133, 17});  // the toolbar, inside it
  return rects;
}
constexpr Rect kToolbar{298, 502, 133, 17};

class CentreGridWindow : public ::testing::Test {
 protected:
  // An ordinary window beneath the guide, with the guide raised over it.
  Window WindowBeneath() {
    const Point o = g.Origin();
    const Rect where{o.x + kBeneath.x, o.y + kBeneath.y, kBeneath.width, kBeneath.height};
    const Window below = desk::CreatePlainWindow(g.x(), where, kGround, "below");
    EXPECT_EQ(desk::RootGeometry(g.x(), below), where);
    XSelectInput(g.x().dpy(), below, ButtonPressMask);
    desk::Activate(g.x(), g.window());
    desk::Raise(g.x(), g.window());
    EXPECT_TRUE(g.WaitFor([&] {
      const auto order = desk::StackingOrder(g.x());
      return !order.empty() && order.back() == g.window();
    }));
    // A nested compositor shows the new order, and picks by it, a while later.
    EXPECT_TRUE(g.WaitFor([&] { return desk::ShownAsDrawn(g.x(), g.window()); }));
    return below;
  }

  GuideWindow g{CENTREGRID_BINARY};
};

TEST_F(CentreGridWindow, OpensAtItsDesignedPlaceFramelessAndCutToTheTemplate) {
  EXPECT_EQ(g.Geometry(), (Rect{40, 10, 727, 521}));
  if (const auto extents = desk::GetProperty(g.x(), g.window(), "_NET_FRAME_EXTENTS")) {
    for (std::uint32_t v : extents->values) EXPECT_EQ(v, 0u);
  }
  for (const std::string& state : desk::NetWmState(g.x(), g.window()))
    EXPECT_TRUE(state.find("ABOVE") == std::string::npos && state.find("MAXIMIZED") == std::string::npos &&
                state.find("HIDDEN") == std::string::npos)
        << "a normal window at start, not " << state;

  const desk::ShapeMask shape = g.Shape();
  const desk::ShapeMask designed(DesignedRectangles(), 727, 521);
  long wrong = 0;
  for (int y = 0; y < 521; ++y)
    for (int x = 0; x < 727; ++x)
      if (shape.Contains(x, y) != designed.Contains(x, y) && ++wrong < 5)
        ADD_FAILURE() << "shape wrong at " << x << "," << y;
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(shape.Area(), 29358);
  for (int y = 0; y < 521; ++y)
    for (int x : {0, 725, 726}) ASSERT_FALSE(shape.Contains(x, y)) << x << "," << y;
  for (int x = 0; x < 727; ++x) ASSERT_FALSE(shape.Contains(x, 499)) << x;
}

TEST(CentreGridOnASmallScreen, OpensAtItsDesignedPlaceAllTheSame) {
  // A screen narrower and lower than the window: openbox leaves it where it
  // asked to be. xfwm4 pulls a window that does not fit back onto the screen
  // when it first maps it, whatever position the window asks for.
  if (desk::DefaultWindowManager() == desk::WindowManager::kXfwm4)
    GTEST_SKIP() << "xfwm4 places a window larger than the screen at the screen's corner";
  // mutter, which can fit a window of free size to the screen, leaves one
  // whose size hints fix its size where it asked to be, as openbox does.
  GuideWindow g(CENTREGRID_BINARY, true, 640, 480);
  EXPECT_EQ(g.Geometry(), (Rect{40, 10, 727, 521}));
}

TEST_F(CentreGridWindow, ShowsEachStepInItsColourTheLabelsOverTheMarksAndTheStrip) {
  WindowBeneath();
  const desk::Image shot = g.SettledShot();
  g.SaveScreen("start");
  const desk::ShapeMask label_boxes = [] {
    std::vector<Rect> r;
    for (const Box& b : LabelBoxes()) r.push_back(b.at);
    return desk::ShapeMask(r, 727, 521);
  }();

  for (int n = 0; n <= 9; ++n) {
    SCOPED_TRACE("step " + std::to_string(n));
    for (int side = 0; side < Sides(n); ++side) {
      const int x = Column(n, side);
      long wrong = 0;
      for (int y = 0; y <= Foot(n); ++y) wrong += !label_boxes.Contains(x, y) && shot.pixel(x, y) != kSteps[n].line;
      EXPECT_EQ(wrong, 0) << "mark at column " << x;
    }
    if (n > 0) {
      EXPECT_EQ(shot.Count(kSteps[n].line, {Column(n, 0), 471 + 3 * n, 80 * n + 1, 1}), 80 * n + 1) << "bracket";
    }
  }
  // One unbroken black U for step 1; the red centre mark ends at row 459.
  for (const Point p : {Point{323, 473}, {323, 474}, {403, 474}, {403, 473}}) EXPECT_EQ(shot.pixel(p.x, p.y), kBlack);
  EXPECT_EQ(shot.pixel(363, 459), kRed);
  EXPECT_EQ(shot.pixel(363, 460), kYellow);
  EXPECT_EQ(shot.pixel(363, 470), kGround) << "below the bottom C the centre mark is gone";

  // Each box in its label colour, with its caption in the one ink colour.
  for (const Box& b : LabelBoxes()) {
    const long ground = shot.Count(kSteps[b.step].label, b.at), text = shot.Count(kInk, b.at);
    EXPECT_EQ(ground + text, b.at.width * b.at.height) << "box at " << b.at;
    EXPECT_GE(text, 7) << "a caption in the box at " << b.at;
    EXPECT_GE(ground, 16) << b.at;
  }

  const art::Picture strip = art::CentreStrip();
  long strip_wrong = 0;
  for (int y = 0; y < 21; ++y)
    for (int x = 0; x < 721; ++x)
      if (!kToolbar.Contains(3 + x, 500 + y) && shot.pixel(3 + x, 500 + y) != ToRgb(strip.at(x, y))) ++strip_wrong;
  EXPECT_EQ(strip_wrong, 0) << "the strip shows its picture wherever the toolbar leaves it";

  // See-through everywhere else.
  const desk::ShapeMask shape(DesignedRectangles(), 727, 521);
  long hidden = 0;
  for (int y = 0; y < 521; ++y)
    for (int x = 0; x < 727; ++x)
      hidden += kBeneath.Contains(x, y) && !shape.Contains(x, y) && shot.pixel(x, y) != kGround;
  EXPECT_EQ(hidden, 0);
}

TEST_F(CentreGridWindow, ClicksBetweenTheLinesReachTheWindowBeneath) {
  const Window below = WindowBeneath();
  const Point start = g.Origin();
  // Between two marks, on row 499, on columns 0, 725 and 726.
  for (const Point p : {Point{383, 100}, {363, 499}, {40, 499}, {0, 510}, {725, 450}, {726, 300}}) {
    desk::Click(g.x(), g.At(p));
    EXPECT_TRUE(desk::WaitForEvent(g.x(), below, ButtonPress).has_value()) << "click at " << p;
  }
  EXPECT_EQ(g.Origin(), start);
}

TEST_F(CentreGridWindow, DragsByAnyMarkBracketLabelOrTheStripButNotByTheToolbarsFace) {
  // The centre mark, step 1's bracket where it passes the centre column, the
  // top "C", the outermost right mark, and the strip left of the toolbar.
  const struct {
    Point at;
    int dx, dy;
  } drags[] = {
      {{363, 100}, 30, 20}, {{363, 474}, -25, 15}, {{364, 19}, 40, -5}, {{723, 300}, -10, -10}, {{10, 510}, 17, 9}};
  for (const auto& d : drags) {
    const Point start = g.Origin();
    desk::Drag(g.x(), g.At(d.at), {g.At(d.at).x + d.dx, g.At(d.at).y + d.dy}, 8);
    EXPECT_TRUE(g.WaitFor([&] { return g.Origin() == Point{start.x + d.dx, start.y + d.dy}; }))
        << "pressed at " << d.at << ": window at " << g.Origin();
  }
  // The toolbar panel's face between the down arrow and the stay-on-top button.
  const Point start = g.Origin();
  desk::Drag(g.x(), g.At(298 + 72, 510), {g.At(298 + 72, 510).x + 40, g.At(298 + 72, 510).y - 30}, 8);
  ASSERT_TRUE(desk::SyncWithWindowManager(g.x()));
  EXPECT_EQ(g.Origin(), start);
  EXPECT_EQ(g.Shape().Area(), 29358) << "the shape moves with the window";
}

}  // namespace
}  // namespace guides
