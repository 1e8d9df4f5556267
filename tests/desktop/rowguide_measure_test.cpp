#include <gtest/gtest.h>

#include <X11/keysym.h>

#include "guide_window.h"

namespace guides {
namespace {

// The row guide, pressed and typed into through its real scroll bar and
// drop-down; the lines are read from the screen at column 300.
class RowGuideMeasures : public ::testing::Test {
 protected:
  std::vector<int> LineRows() { return RowsOfColour(g.Shot(), 300, line_colour); }
  // The lines come to stand in `rows` (the program may take a moment).
  ::testing::AssertionResult LinesAt(const std::vector<int>& rows) {
    std::vector<int> seen;
    if (g.WaitFor([&] { return (seen = LineRows()) == rows; })) return ::testing::AssertionSuccess();
    auto failure = ::testing::AssertionFailure() << "lines at";
    for (int r : seen) failure << " " << r;
    return failure;
  }

  // The scroll bar's down arrow, at the bottom of the bar (columns 3 to 11, rows 46 to 209).
  void ClickDownArrow(int times) {
    for (int i = 0; i < times; ++i) g.Click(7, 205);
  }
  // The drop-down's list: opened with its arrow, the item picked by the mouse.
  void Choose(int n) {
    g.Click(34, 22);
    Window list = 0;
    ASSERT_TRUE(g.WaitFor([&] {
      for (Window w : g.app().Windows())
        if (w != g.window()) list = w;
      return list != 0;
    })) << "the list opens";
    Rect r;
    ASSERT_TRUE(g.WaitFor([&] {
      const auto geometry = desk::RootGeometry(g.x(), list);
      if (geometry) r = *geometry;
      return geometry && r.height > 8 * 10;
    }));
    const int item_height = r.height / 8;  // all eight items show at once
    desk::Click(g.x(), r.x + r.width / 2, r.y + item_height * (n - 2) + item_height / 2);
    ASSERT_TRUE(g.WaitFor([&] { return !desk::WindowViewable(g.x(), list); }));
  }
  void ClickIntoField() { g.Click(10, 22); }
  void SelectAllAndType(const std::string& text) {
    ClickIntoField();
    desk::KeyTap(g.x(), XK_a, ControlMask);
    desk::TypeText(g.x(), text);
  }
  // The error box: a window of the program titled with its name.
  Window ErrorBox() {
    for (Window w : g.app().Windows())
      if (w != g.window() && desk::WindowTitle(g.x(), w) == "rowguide") return w;
    return 0;
  }
  bool WaitForErrorBox() { return g.WaitFor([&] { return ErrorBox() != 0; }); }
  void CloseErrorBox() {
    const Window box = ErrorBox();
    desk::KeyTap(g.x(), XK_Return);
    ASSERT_TRUE(g.WaitFor([&] { return !desk::WindowViewable(g.x(), box); }));
    // The guide takes the keys again once it is the active window.
    ASSERT_TRUE(g.WaitFor([&] { return desk::ActiveWindow(g.x()) == g.window(); }));
  }

  GuideWindow g{ROWGUIDE_BINARY};
  Rgb line_colour = kBlue;
};

TEST_F(RowGuideMeasures, TheScrollBarsArrowGrowsTheWindowOnePixelAClick) {
  ClickDownArrow(3);
  ASSERT_TRUE(g.WaitFor([&] { return g.Geometry().height == 217; })) << g.Geometry();
  EXPECT_TRUE(LinesAt({0, 216})) << "no divider moves right after start";
  // And back up: the window follows down to 215, never below; at 214 the
  // strip and lines follow while the window keeps its height.
  for (int i = 0; i < 3; ++i) g.Click(7, 50);
  if (!g.WaitFor([&] { return g.Shape().Area() == 41 * 214 + 2 * 471; })) { g.SaveScreen("fail"); FAIL() << g.Geometry() << " " << g.Shape().Area() << g.app().Stderr(); }
  EXPECT_EQ(g.Geometry().height, 215);
  EXPECT_TRUE(LinesAt({0, 213}));
}

TEST_F(RowGuideMeasures, DraggingTheThumbMovesThroughThePositionsAndBackToTheMinimum) {
  Choose(3);
  desk::Drag(g.x(), g.At(7, 66), g.At(7, 126), 10);  // the thumb, from the top of the groove down
  int p = 0;
  ASSERT_TRUE(g.WaitFor([&] {
    p = g.Geometry().height;
    return p > 300 && RowsOfColour(g.Shot(), 300, kBlue) == std::vector<int>{0, p / 3, 2 * (p / 3), p - 1};
  })) << "P " << p;
  // Quickly back past the top: the strip and lines follow P = 214, the window
  // keeps a height it had, and its shape is that of a window 214 high.
  desk::Drag(g.x(), g.At(7, 126), g.At(7, 20), 3);
  // The strip, and the edge lines and two dividers on rows 0, 71, 142, 213.
  ASSERT_TRUE(g.WaitFor([&] { return g.Shape().Area() == 41 * 214 + 4 * 471; })) << g.Shape().Area();
  EXPECT_GT(g.Geometry().height, 214);
  EXPECT_TRUE(LinesAt({0, 71, 142, 213}));
}

TEST_F(RowGuideMeasures, PickingFromTheListDividesAndTheLinesFollowTheExtent) {
  Choose(9);
  EXPECT_TRUE(LinesAt({0, 23, 46, 69, 92, 115, 138, 161, 184, 213}));
  Choose(3);
  EXPECT_TRUE(LinesAt({0, 71, 142, 213}));
  ClickDownArrow(1);  // P = 215
  ASSERT_TRUE(g.WaitFor([&] { return g.Geometry().height == 215; }));
  EXPECT_TRUE(LinesAt({0, 71, 142, 214}));
  g.SaveScreen("three_rows");
}

TEST_F(RowGuideMeasures, TypedNumbersDivideAndOutOfRangeNumbersStopTheLines) {
  SelectAllAndType("5");
  EXPECT_TRUE(LinesAt({0, 42, 84, 126, 168, 213}));
  SelectAllAndType("1");
  desk::KeyTap(g.x(), XK_Return);  // Enter adds nothing to the list: choosing 5 below still finds it in place
  ClickDownArrow(2);
  ASSERT_TRUE(g.WaitFor([&] { return g.Geometry().height == 216; }));
  EXPECT_TRUE(LinesAt({0, 42, 84, 126, 168, 215})) << "the dividers stay";
  Choose(5);
  EXPECT_TRUE(LinesAt({0, 43, 86, 129, 172, 215})) << "back in step";
  EXPECT_EQ(ErrorBox(), 0u);
}

TEST_F(RowGuideMeasures, DeletingRowLetterByLetterBringsUpTheErrorThreeTimes) {
  ClickIntoField();
  desk::KeyTap(g.x(), XK_End);
  for (int i = 0; i < 3; ++i) {
    desk::KeyTap(g.x(), XK_BackSpace);
    ASSERT_TRUE(WaitForErrorBox()) << "box " << i + 1;
    const Window box = ErrorBox();
    EXPECT_TRUE(desk::HasNetWmState(g.x(), box, "_NET_WM_STATE_MODAL") ||
                desk::WindowTitle(g.x(), box) == "rowguide");
    if (i == 0) {
      // While the box is open the guide takes no input: a nudge does nothing.
      const Point before = g.Origin();
      g.Click(25, 71);
      EXPECT_EQ(g.Origin(), before);
      g.SaveScreen("error_box");
    }
    CloseErrorBox();
  }
  EXPECT_EQ(ErrorBox(), 0u);
  EXPECT_TRUE(LinesAt({0, 213}));
  EXPECT_EQ(g.Shape().Area(), 41 * 214 + 2 * 471);
}

TEST_F(RowGuideMeasures, TheRedChipRecoloursEveryLineParkedOnesIncluded) {
  Choose(4);
  g.Click(32, 168);  // the red chip
  line_colour = kRed;
  EXPECT_TRUE(LinesAt({0, 53, 106, 159, 213}));
  EXPECT_EQ(RowsOfColour(g.Shot(), 300, kBlue), std::vector<int>{});
  Choose(9);
  EXPECT_TRUE(LinesAt({0, 23, 46, 69, 92, 115, 138, 161, 184, 213}));
  g.Click(22, 168);  // the blue chip
  line_colour = kBlue;
  EXPECT_TRUE(LinesAt({0, 23, 46, 69, 92, 115, 138, 161, 184, 213}));
}

}  // namespace
}  // namespace guides
