/*
 * Describes where each part of the row guide lies in window coordinates and runs the shared extent
 * guide suite against that table. The remaining tests start the guide themselves and check what is
 * particular to it: the length of its lines, dragging without a window manager, the message when
 * no display can be opened, and a start with Wayland settings. They repeat some of the table's
 * numbers as literals, so a change of layout has to be made in both.
 */
#include <gtest/gtest.h>

#include "art/buttons.h"
#include "art/stripes.h"
#include "extent_guide.h"

namespace guides {

// The row guide, in window coordinates. Its toolbar panel lies at 15, 45.
constexpr Rect InToolbar(int l, int t, int w, int h) { return {15 + l, 45 + t, w, h}; }
// Rows 0 to 213 of columns 0 to 40, and the lines in rows 0 and 213.
bool RowGuideShapeAtStart(int x, int y) { return x <= 40 || y == 0 || y == 213; }

// The place is centred on a 1920 by 1080 screen: (1920 - 512) / 2 = 704 and (1080 - 214) / 2 =
// 433. Dividers stand at multiples of the whole-number quotient, and the last line stays on the
// bottom row, so the last gap takes the remainder: for nine, 214 / 9 gives 23, the eighth divider
// is at 184, and the end is at 213.
const ExtentGuidePlaces kRowGuide{
    .name = "rowguide",
    .binary = ROWGUIDE_BINARY,
    .place = {704, 433, 512, 214},
    .in_shape_at_start = RowGuideShapeAtStart,
    .upright_lines = false,
    .read_at = 300,
    .min_extent = 214,
    .at_start = {0, 213},
    .four_at_start = {0, 53, 106, 159, 213},
    .nine_at_start = {0, 23, 46, 69, 92, 115, 138, 161, 184, 213},
    .strip = {0, 0, 41, 214},
    .stripe = art::RowStripe,
    .over_strip = {{1, 12, 39, 22}, {15, 45, 24, 116}, {3, 46, 9, 164}, {18, 164, 19, 9}},
    .uncovered = {38, 190},
    .grow = {7, 205},
    .shrink = {7, 50},
    .scroll_bar = {3, 46, 9, 164},
    .drop_down_arrow = {34, 22},
    .drop_down_field = {10, 22},
    .red_chip = {28, 164, 9, 9},
    .blue_chip = {18, 164, 9, 9},
    .panel_face = {17, 50},
    .label = {17, 111, 20, 14},
    .see_through = {246, 117},
    .on_lines = {{300, 0}, {300, 213}},
    .left = {"left", InToolbar(4, 4, 15, 12), art::LeftArrowButton, {25, 55}},
    .right = {"right", InToolbar(4, 20, 15, 13), art::RightArrowButton, {25, 71}},
    .up = {"up", InToolbar(4, 36, 15, 13), art::UpArrowButton, {25, 87}},
    .down = {"down", InToolbar(4, 51, 15, 13), art::DownArrowButton, {25, 102}},
    .on_top = {"stay on top", InToolbar(4, 84, 15, 13), art::StayOnTopButton, {}},
    .close = {"close", InToolbar(4, 100, 15, 13), art::CloseButton, {}},
};

// The suite receives a pointer, so the table has to stay at namespace scope, where it outlives
// every test.
INSTANTIATE_TEST_SUITE_P(RowGuide, ExtentGuideTest, ::testing::Values(&kRowGuide), GuideName);

namespace {

class RowGuideWindow : public ::testing::Test {
 protected:
  // GoogleTest builds the fixture anew for each test, so no test inherits a moved or resized
  // window.
  GuideWindow g{ROWGUIDE_BINARY};
};

TEST_F(RowGuideWindow, TheLinesShowFromTheStripToTheWindowsEdgeAndTheDropDownItsText) {
  const desk::Image shot = g.SettledShot();
  // 478 pixels long from column 41, in a window 512 wide: 471 show.
  EXPECT_EQ(shot.Count(kBlue, {41, 0, 471, 1}), 471);
  EXPECT_EQ(shot.Count(kBlue, {41, 213, 471, 1}), 471);
  // The drop-down field is white with dark text.
  EXPECT_GT(shot.Count({255, 255, 255}, {3, 14, 20, 18}), 100);
}

TEST(RowGuideWithoutWindowManager, OpensCentredAndFollowsTheDragItself) {
  GuideWindow g(ROWGUIDE_BINARY, false);
  ASSERT_EQ(g.Origin(), (Point{704, 433}));
  // The strip already covers columns 0 to 40 of both line rows, so each line adds only 512 - 41 =
  // 471 pixels.
  EXPECT_EQ(g.Shape().Area(), 41 * 214 + 2 * 471);
  // Activated all the same: the scroll bar is thinned to columns 3 to 11.
  const art::Picture stripe = art::RowStripe();
  // Polled with a fresh shot each time, as the thinning may come after the window shows. Columns 2
  // and 12 must show bare stripe and column 3 must not, which pins both edges of the bar.
  EXPECT_TRUE(g.WaitFor([&] {
    const desk::Image shot = g.Shot();
    return shot.pixel(2, 100) == ToRgb(stripe.at(2, 100)) && shot.pixel(12, 100) == ToRgb(stripe.at(12, 100)) &&
           shot.pixel(3, 100) != ToRgb(stripe.at(3, 100));
  }));
  // Starts on a bare spot of the strip; 50 left and 25 down takes 704, 433 to 654, 458.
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
    // Waiting for the exit first means the message is complete when it is read.
    const desk::ExitStatus status = app.WaitExit();
    EXPECT_TRUE(status.exited(1)) << status;
    EXPECT_NE(app.Stderr().find(c.said), std::string::npos) << app.Stderr();
    EXPECT_NE(app.Stderr().find("It needs an X display"), std::string::npos);
  }
}

TEST(RowGuideInAWaylandSession, ComesUpOnTheXDisplayAllTheSame) {
  desk::XSession x(1920, 1080, true);
  // The variables all point to Wayland, yet the window is looked for on the X display, so a guide
  // that obeyed them would fail here.
  desk::App app(x, ROWGUIDE_BINARY, {},
                {{"QT_QPA_PLATFORM", "wayland"}, {"WAYLAND_DISPLAY", "wayland-0"}, {"XDG_SESSION_TYPE", "wayland"}});
  const Window w = app.WaitForWindow();
  ASSERT_NE(w, 0u) << app.Describe();
  EXPECT_EQ(desk::RootGeometry(x, w), (Rect{704, 433, 512, 214}));
  const auto shape = desk::BoundingShape(x, w);
  ASSERT_TRUE(shape.has_value());
  EXPECT_EQ(desk::ShapeMask(*shape, 512, 214).Area(), 41 * 214 + 2 * 471);
}

}  // namespace
}  // namespace guides
