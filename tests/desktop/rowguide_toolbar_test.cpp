#include <gtest/gtest.h>

#include "art/buttons.h"
#include "art/stripes.h"
#include "guide_window.h"

namespace guides {
namespace {

class RowGuideToolbar : public ::testing::Test {
 protected:
  // The tool buttons, in window coordinates (the toolbar panel is at 15, 45).
  struct Button {
    const char* name;
    Rect at;
    art::Picture (*picture)();
  };
  static constexpr int kPanelLeft = 15, kPanelTop = 45;
  static Rect InPanel(int l, int t, int w, int h) { return {kPanelLeft + l, kPanelTop + t, w, h}; }
  const Button left{"left", InPanel(4, 4, 15, 12), art::LeftArrowButton};
  const Button right{"right", InPanel(4, 20, 15, 13), art::RightArrowButton};
  const Button up{"up", InPanel(4, 36, 15, 13), art::UpArrowButton};
  const Button down{"down", InPanel(4, 51, 15, 13), art::DownArrowButton};
  const Button on_top{"stay on top", InPanel(4, 84, 15, 13), art::StayOnTopButton};
  const Button close{"close", InPanel(4, 100, 15, 13), art::CloseButton};

  void Click(const Button& b, Point within) { g.Click(b.at.x + within.x, b.at.y + within.y); }

  // The button as the drawing rule places its first image: image pixel (x, y)
  // on button pixel (x, y - 1), silver drawn in the face colour.
  void ExpectPicture(const desk::Image& shot, const Button& b, Rgb face) {
    const art::Picture p = b.picture();
    long wrong = 0;
    for (int y = 0; y < b.at.height; ++y)
      for (int x = 0; x < b.at.width; ++x) {
        const art::Rgb c = p.at(x, y + 1);
        const Rgb expected = c == art::kSilver ? face : ToRgb(c);
        if (shot.pixel(b.at.x + x, b.at.y + y) != expected && ++wrong < 4)
          ADD_FAILURE() << b.name << " at " << x << "," << y << ": " << shot.pixel(b.at.x + x, b.at.y + y)
                        << " not " << expected;
      }
    EXPECT_EQ(wrong, 0) << b.name;
  }

  GuideWindow g{ROWGUIDE_BINARY};
};

TEST_F(RowGuideToolbar, EachButtonShowsItsPictureUnfocusedBeforeAndAfterAClick) {
  desk::Image shot = g.SettledShot();
  const Rgb face = shot.pixel(17, 50);  // the toolbar panel's face, beside the buttons
  for (const Button* b : {&left, &right, &up, &down, &on_top, &close}) ExpectPicture(shot, *b, face);
  // After any tool button click no button shows focus marks.
  Click(right, {3, 3});
  Click(on_top, {10, 10});
  Click(on_top, {2, 2});
  shot = g.SettledShot();
  for (const Button* b : {&left, &right, &up, &down, &on_top, &close}) ExpectPicture(shot, *b, face);
}

TEST_F(RowGuideToolbar, NudgesMoveOnePixelAndPutThePointerBackOnTheButton) {
  const struct {
    const Button* button;
    int dx, dy;
    Point pointer;
  } cases[] = {{&right, 1, 0, {25, 71}}, {&left, -1, 0, {25, 55}}, {&up, 0, -1, {25, 87}}, {&down, 0, 1, {25, 102}}};
  const Point clicked_at[] = {{1, 1}, {13, 10}, {7, 2}, {2, 11}};  // whichever point of the button
  for (const auto& c : cases) {
    const Point start = g.Origin();
    for (int i = 0; i < 4; ++i) {
      Click(*c.button, clicked_at[i]);
      const Point expected{start.x + c.dx * (i + 1), start.y + c.dy * (i + 1)};
      ASSERT_TRUE(g.WaitFor([&] { return g.Origin() == expected; })) << c.button->name << " " << g.Origin();
      EXPECT_TRUE(g.WaitFor([&] { return g.PointerInWindow() == c.pointer; }))
          << c.button->name << " click " << i + 1 << ": pointer at " << g.PointerInWindow();
    }
  }
}

TEST_F(RowGuideToolbar, NudgingPastTheScreenEdgeIsAllowed) {
  // Drag the window up to 30 pixels below the top of the screen (out of
  // reach of a manager's edge snapping), then nudge it past.
  const Point start = g.Origin();
  desk::Drag(g.x(), g.At(38, 190), {start.x + 38, 30 + 190}, 12);
  ASSERT_TRUE(g.WaitFor([&] { return g.Origin().y == 30; })) << g.Origin();
  for (int i = 0; i < 37; ++i) Click(up, {7, 6});
  ASSERT_TRUE(g.WaitFor([&] { return g.Origin().y == -7; })) << g.Origin();
  EXPECT_TRUE(g.WaitFor([&] { return g.PointerInWindow() == Point{25, 87}; }))
      << "the pointer still lands on the button, not at " << g.PointerInWindow();
}

TEST_F(RowGuideToolbar, StayOnTopPutsTheWindowAboveOthersAndBackKeepingEverything) {
  // Give the window a height, a division and a colour first.
  for (int i = 0; i < 5; ++i) g.Click(7, 205);
  g.Click(32, 168);  // red
  ASSERT_TRUE(g.WaitFor([&] { return g.Geometry().height == 219; }));
  const Rect place = g.Geometry();
  const long area = g.Shape().Area();
  const art::Picture stripe = art::RowStripe();

  const Window other = desk::CreatePlainWindow(g.x(), {place.x + 100, place.y + 50, 300, 100}, {0, 160, 0}, "other");
  for (const bool above : {true, false}) {
    Click(on_top, {7, 6});
    ASSERT_TRUE(g.WaitFor([&] { return desk::HasNetWmState(g.x(), g.window(), "_NET_WM_STATE_ABOVE") == above; }));
    desk::Activate(g.x(), other);
    desk::Raise(g.x(), other);
    ASSERT_TRUE(g.WaitFor([&] {
      const auto order = desk::StackingOrder(g.x());
      const auto mine = std::find(order.begin(), order.end(), g.window());
      const auto theirs = std::find(order.begin(), order.end(), other);
      return mine != order.end() && theirs != order.end() && (mine > theirs) == above;
    })) << (above ? "stays above a window raised over it" : "an ordinary window again");
    EXPECT_EQ(g.Geometry(), place);
    EXPECT_EQ(g.Shape().Area(), area);
    const desk::Image shot = g.SettledShot();
    EXPECT_EQ(RowsOfColour(shot, 60, kRed), (std::vector<int>{0, 218}));
    for (int y = 46; y < 210; ++y) {  // the scroll bar spans columns 3 to 11
      ASSERT_EQ(shot.pixel(2, y), ToRgb(stripe.at(2, y))) << y;
      ASSERT_EQ(shot.pixel(12, y), ToRgb(stripe.at(12, y))) << y;
    }
  }
}

TEST_F(RowGuideToolbar, CloseEndsTheProgramAtOnce) {
  Click(close, {7, 6});
  const desk::ExitStatus status = g.app().WaitExit();
  EXPECT_TRUE(status.ok()) << status;
}

TEST_F(RowGuideToolbar, CloseEndsTheProgramWhenOnTop) {
  Click(on_top, {7, 6});
  ASSERT_TRUE(g.WaitFor([&] { return desk::HasNetWmState(g.x(), g.window(), "_NET_WM_STATE_ABOVE"); }));
  Click(close, {2, 2});
  const desk::ExitStatus status = g.app().WaitExit();
  EXPECT_TRUE(status.ok()) << status;
}

}  // namespace
}  // namespace guides
