#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "pixels.h"
#include "platform/forms.h"
#include "region_support.h"
#include "shell/overlay_window.h"
#include "shell/window_region.h"

namespace {

// What the window shows and takes clicks on: its region, cut to the window.
Pixels WindowRegionPixels(TForm& form) {
  HRGN copy = CreateRectRgn(0, 0, 0, 0);
  EXPECT_NE(GetWindowRgn(form.Handle, copy), ERROR);
  Pixels p;
  for (int y = 0; y < form.Height; ++y)
    for (int x = 0; x < form.Width; ++x)
      if (PtInRegion(copy, x, y)) p.insert({x, y});
  DeleteObject(copy);
  return p;
}

Pixels NativeShapePixels(TForm& form) { return ShapePixels(form.Handle); }

// A small window: a strip on the left, two lines, a label on the window's
// own surface, a panel with a button that pokes out of it, and controls that
// start left of the window or end beyond it.
class SmallWindow : public TForm {
 public:
  SmallWindow() : TForm({.ClientWidth = 100, .ClientHeight = 50, .BorderStyle = bsNone}) {
    new TImage({.Parent = this, .Left = 0, .Top = 0, .Width = 10, .Height = 50});
    new TPanel({.Parent = this, .Left = 10, .Top = 0, .Width = 120, .Height = 1, .BevelOuter = bvNone});
    new TPanel({.Parent = this, .Left = 10, .Top = 49, .Width = 90, .Height = 1, .BevelOuter = bvNone});
    new TLabel({.Parent = this, .Left = 50, .Top = 20, .Width = 5, .Height = 5, .AutoSize = false});
    toolbar = new TPanel({.Parent = this, .Left = 20, .Top = 10, .Width = 30, .Height = 20});
    new TBitBtn({.Parent = toolbar, .Left = 5, .Top = 5, .Width = 50, .Height = 30});  // pokes out of the panel
    new TScrollBar({.Parent = this, .Left = -4, .Top = 30, .Width = 16, .Height = 10, .Kind = sbVertical});
    new TPanel({.Parent = this, .Left = 95, .Top = 40, .Width = 30, .Height = 30});
  }
  TPanel* toolbar;
};

const std::vector<TRect> kChildren = {{0, 0, 10, 50},   {10, 0, 130, 1},  {10, 49, 100, 50}, {50, 20, 55, 25},
                                      {20, 10, 50, 30}, {-4, 30, 12, 40}, {95, 40, 125, 70}};

TEST(WindowRegion, FramelessWindowIsExactlyTheUnionOfItsDirectChildren) {
  SmallWindow form;
  ASSERT_EQ(int(form.Width), int(form.ClientWidth));
  CutWindowToControls(form);
  const Pixels expected = PixelsOf(kChildren, {0, 0, 100, 50});
  EXPECT_EQ(WindowRegionPixels(form), expected);
  EXPECT_EQ(NativeShapePixels(form), expected) << "the window system holds the same shape";
  // The button reaches to (75, 45) but counts only through its panel.
  EXPECT_EQ(expected.count({60, 35}), 0u);
}

TEST(WindowRegion, TheClientAreaLiesInsideTheSideBorderAndBelowTheTitleBar) {
  const struct {
    int width, height, client_width, client_height;
    TPoint expected;
  } cases[] = {
      {100, 50, 100, 50, {0, 0}},   // frameless: the client area is the whole window
      {108, 78, 100, 50, {4, 24}},  // side borders 4, title bar with top border 24
      {109, 78, 100, 50, {4, 24}},  // the odd pixel across is dropped
      {97, 50, 100, 50, {-1, 1}},   // truncated toward zero, not rounded down
  };
  for (const auto& c : cases)
    EXPECT_EQ(FrameOffset(c.width, c.height, c.client_width, c.client_height), c.expected)
        << c.width << " x " << c.height << " around " << c.client_width << " x " << c.client_height;
}

TEST(WindowRegion, RebuildingReleasesEveryRegionItMade) {
  SmallWindow form;
  const int before = LiveRegionCount();
  for (int i = 0; i < 3; ++i) CutWindowToControls(form);
  EXPECT_EQ(LiveRegionCount(), before) << "temporaries released, the window's own handed over";
}

TEST(WindowRegion, FollowsControlsThatMoved) {
  SmallWindow form;
  CutWindowToControls(form);
  form.toolbar->Top = 15;  // now 15..35
  EXPECT_EQ(NativeShapePixels(form).count({25, 32}), 0u) << "the shape changes only when it is cut again";
  CutWindowToControls(form);
  EXPECT_EQ(NativeShapePixels(form).count({25, 32}), 1u);
  EXPECT_EQ(NativeShapePixels(form).count({25, 12}), 0u);
}

TEST(HitTest, OnlyTheClientAnswerBecomesTheCaption) {
  const struct {
    int given, expected;
  } cases[] = {{HTCLIENT, HTCAPTION}, {HTCAPTION, HTCAPTION}, {0, 0}, {5, 5}};
  for (const auto& c : cases) {
    TWMNCHitTest message;
    message.Result = c.given;
    CaptionFromClient(message);
    EXPECT_EQ(message.Result, c.expected) << c.given;
  }
}

}  // namespace
