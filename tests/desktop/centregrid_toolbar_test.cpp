#include <gtest/gtest.h>

#include "art/buttons.h"
#include "guide_window.h"

namespace guides {
namespace {

class CentreGridToolbar : public ::testing::Test {
 protected:
  // The tool buttons in window coordinates (the toolbar panel is at 298, 502),
  // with the part of each that no later button covers.
  struct Button {
    const char* name;
    Rect at;
    art::Picture (*picture)();
    int seen_width;
  };
  static Rect InPanel(int l, int t, int w, int h) { return {298 + l, 502 + t, w, h}; }
  const Button left{"left", InPanel(2, 2, 15, 13), art::LeftArrowButton, 13};  // the right arrow covers two columns
  const Button right{"right", InPanel(15, 2, 15, 13), art::RightArrowButton, 15};
  const Button up{"up", InPanel(32, 2, 15, 13), art::UpArrowButton, 15};
  const Button down{"down", InPanel(49, 2, 15, 13), art::DownArrowButton, 15};
  const Button on_top{"stay on top", InPanel(86, 2, 12, 13), art::StayOnTopButton, 12};
  const Button close{"close", InPanel(115, 2, 15, 13), art::CloseButton, 15};

  void Click(const Button& b, Point within) { g.Click(b.at.x + within.x, b.at.y + within.y); }

  // Image pixel (x, y) on button pixel (x, y - 1), or (x - 1, y - 1) on the
  // 12-pixel-wide face; silver drawn in the face colour.
  void ExpectPicture(const desk::Image& shot, const Button& b, Rgb face) {
    const art::Picture p = b.picture();
    const int dx = b.at.width == 12 ? -1 : 0;
    long wrong = 0;
    for (int y = 0; y < b.at.height; ++y)
      for (int x = 0; x < b.seen_width; ++x) {
        const art::Rgb c = p.at(x - dx, y + 1);
        const Rgb expected = c == art::kSilver ? face : ToRgb(c);
        if (shot.pixel(b.at.x + x, b.at.y + y) != expected && ++wrong < 4)
          ADD_FAILURE() << b.name << " at " << x << "," << y << ": " << shot.pixel(b.at.x + x, b.at.y + y) << " not "
                        << expected;
      }
    EXPECT_EQ(wrong, 0) << b.name;
  }

  GuideWindow g{CENTREGRID_BINARY};
};

TEST_F(CentreGridToolbar, ButtonsShowTheirPicturesInOneRowOnTheFace) {
  const desk::Image shot = g.SettledShot();
  const Rgb face = shot.pixel(298 + 72, 510);  // the panel's face between the buttons
  for (const Button* b : {&left, &right, &up, &down, &on_top, &close}) ExpectPicture(shot, *b, face);
  // The raised frame: light on the top and left, dark on the right and bottom.
  EXPECT_NE(shot.pixel(298 + 60, 502), shot.pixel(298 + 60, 518));
  EXPECT_EQ(shot.pixel(298, 510), shot.pixel(298 + 60, 502));
  EXPECT_EQ(shot.pixel(430, 510), shot.pixel(298 + 60, 518));
}

TEST_F(CentreGridToolbar, FourRightNudgesMoveTheWindowFourPixelsWhileThePointerStays) {
  const Point start = g.Origin();
  const Point pointer = g.At(right.at.x + 7, right.at.y + 6);
  for (int i = 1; i <= 4; ++i) {
    desk::Click(g.x(), pointer);  // the user does not touch the mouse between clicks
    ASSERT_TRUE(g.WaitFor([&] { return g.Origin() == Point{start.x + i, start.y}; })) << i << ": " << g.Origin();
    EXPECT_EQ(desk::PointerPosition(g.x()), pointer) << "click " << i;
  }
  // The other three, once each.
  for (const auto& [button, dx, dy] : {std::tuple{&left, -1, 0}, {&up, 0, -1}, {&down, 0, 1}}) {
    const Point from = g.Origin();
    const Point at = g.At(button->at.x + 6, button->at.y + 6);
    desk::Click(g.x(), at);
    EXPECT_TRUE(g.WaitFor([&] { return g.Origin() == Point{from.x + dx, from.y + dy}; })) << button->name;
    EXPECT_EQ(desk::PointerPosition(g.x()), at) << button->name;
  }
  EXPECT_EQ(g.Geometry().width, 727);
  EXPECT_EQ(g.Shape().Area(), 29358);
}

TEST_F(CentreGridToolbar, StayOnTopGoesAboveOthersAndBackWithTheSameShapeAndPlace) {
  const Rect place = g.Geometry();
  const long area = g.Shape().Area();
  const desk::Image before = g.SettledShot();
  const Window other = desk::CreatePlainWindow(g.x(), {place.x + 100, place.y + 50, 300, 100}, {0, 160, 0}, "other");
  for (const bool above : {true, false}) {
    Click(on_top, {6, 6});
    ASSERT_TRUE(g.WaitFor([&] { return desk::HasNetWmState(g.x(), g.window(), "_NET_WM_STATE_ABOVE") == above; }));
    ASSERT_TRUE(g.RaiseOver(other, above));
    EXPECT_EQ(g.Geometry(), place);
    EXPECT_EQ(g.Shape().Area(), area);
    // The strip's far end, clear of the other window, looks as it did.
    const desk::Image shot = g.SettledShot();
    for (int x = 500; x < 724; ++x) ASSERT_EQ(shot.pixel(x, 510), before.pixel(x, 510)) << x;
  }
}

TEST_F(CentreGridToolbar, CloseEndsTheProgramWithStatusZero) {
  Click(close, {7, 6});
  const desk::ExitStatus status = g.app().WaitExit();
  EXPECT_TRUE(status.ok()) << status;
}

}  // namespace
}  // namespace guides
