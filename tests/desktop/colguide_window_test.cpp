#include <gtest/gtest.h>

#include <X11/keysym.h>

#include "art/buttons.h"
#include "art/stripes.h"
#include "extent_guide.h"

namespace guides {

// The column guide, in window coordinates. Its toolbar panel lies at 12, 485.
constexpr Rect InToolbar(int l, int t, int w, int h) { return {12 + l, 485 + t, w, h}; }
// The lines stand in columns 0 and 212 from row 2 to row 479, the strip
// fills rows 480 to 520 across columns 0 to 212; the rest is see-through.
bool ColumnGuideShapeAtStart(int x, int y) {
  return (y >= 2 && y <= 479 && (x == 0 || x == 212)) || (y >= 480 && x <= 212);
}

const ExtentGuidePlaces kColumnGuide{
    .name = "colguide",
    .binary = COLGUIDE_BINARY,
    .place = {853, 279, 214, 521},
    .in_shape_at_start = ColumnGuideShapeAtStart,
    .upright_lines = true,
    .read_at = 100,
    .min_extent = 213,
    .at_start = {0, 212},
    .four_at_start = {0, 53, 106, 159, 212},
    .nine_at_start = {0, 23, 46, 69, 92, 115, 138, 161, 184, 212},
    .strip = {0, 480, 213, 42},
    .stripe = art::ColumnStripe,
    .over_strip = {{12, 485, 133, 19}, {13, 508, 184, 9}, {160, 483, 39, 22}, {148, 485, 9, 19}},
    .uncovered = {205, 500},
    .grow = {191, 512},
    .shrink = {18, 512},
    .scroll_bar = {13, 508, 184, 9},
    .drop_down_arrow = {194, 493},
    .drop_down_field = {170, 493},
    .red_chip = {148, 485, 9, 9},
    .blue_chip = {148, 495, 9, 9},
    .panel_face = {78, 495},
    .label = {80, 488, 20, 14},
    .see_through = {100, 240},
    .on_lines = {{212, 100}, {0, 300}},
    .left = {"left", InToolbar(2, 3, 15, 12), art::LeftArrowButton, {20, 494}},
    .right = {"right", InToolbar(15, 3, 15, 13), art::RightArrowButton, {33, 494}},
    .up = {"up", InToolbar(32, 3, 15, 13), art::UpArrowButton, {50, 494}},
    .down = {"down", InToolbar(49, 3, 15, 13), art::DownArrowButton, {67, 494}},
    .on_top = {"stay on top", InToolbar(99, 3, 12, 13), art::StayOnTopButton, {}},
    .close = {"close", InToolbar(115, 3, 15, 13), art::CloseButton, {}},
};

INSTANTIATE_TEST_SUITE_P(ColumnGuide, ExtentGuideTest, ::testing::Values(&kColumnGuide), GuideName);

namespace {

class ColumnGuideWindow : public ::testing::Test {
 protected:
  ExtentGuideScreen s{kColumnGuide};
  GuideWindow& g = s.g;
};

TEST_F(ColumnGuideWindow, TheLinesAreBlueButForAFewDarkPixelsOfTheirCaptionHalfWayDown) {
  const desk::Image shot = g.SettledShot();
  // The far edge line's own mark, and at column 0 those of the parked
  // dividers lying on the near edge line.
  for (const int x : {0, 212}) {
    SCOPED_TRACE(x);
    std::vector<int> marks;
    for (int y = 2; y <= 479; ++y)
      if (shot.pixel(x, y) != kBlue) marks.push_back(y);
    ASSERT_FALSE(marks.empty());
    EXPECT_LE(marks.size(), 8u);
    EXPECT_GE(marks.front(), 241 - 8);
    EXPECT_LE(marks.back(), 241 + 8);
    for (int y : marks) {
      const Rgb c = shot.pixel(x, y);
      EXPECT_TRUE(c.r == 0 && c.g == 0 && c.b < 255) << "dark on blue at row " << y << ": " << c;
    }
  }
}

TEST_F(ColumnGuideWindow, TheDropDownHasTheFocusSoADigitTypedAtOnceDivides) {
  // No click: the drop-down took the focus with its text selected.
  desk::TypeText(g.x(), "4");
  EXPECT_TRUE(s.LinesAt({0, 53, 106, 159, 212}));
  EXPECT_EQ(s.ErrorBox(), 0u) << "\"4\" replaced \"col\"";
  desk::KeyTap(g.x(), XK_Return);  // adds nothing to the list: its last item is still 9
  s.Choose(9);
  EXPECT_TRUE(s.LinesAt(kColumnGuide.nine_at_start));
}

}  // namespace
}  // namespace guides
