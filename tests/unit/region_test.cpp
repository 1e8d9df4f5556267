#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "pixels.h"
#include "platform/forms.h"
#include "shell/overlay_form.h"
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
  explicit SmallWindow(TFormBorderStyle border)
      : TForm({.ClientWidth = 100, .ClientHeight = 50, .BorderStyle = border}) {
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

const std::vector<TRect> kChildren = {
    {0, 0, 10, 50}, {10, 0, 130, 1}, {10, 49, 100, 50}, {50, 20, 55, 25},
    {20, 10, 50, 30}, {-4, 30, 12, 40}, {95, 40, 125, 70}};

TEST(WindowRegion, FramelessWindowIsExactlyTheUnionOfItsDirectChildren) {
  SmallWindow form(bsNone);
  ASSERT_EQ(int(form.Width), int(form.ClientWidth));
  CutWindowToControls(form);
  const Pixels expected = PixelsOf(kChildren, {0, 0, 100, 50});
  EXPECT_EQ(WindowRegionPixels(form), expected);
  EXPECT_EQ(NativeShapePixels(form), expected) << "the window system holds the same shape";
  // The button reaches to (75, 45) but counts only through its panel.
  EXPECT_EQ(expected.count({60, 35}), 0u);
}

TEST(WindowRegion, FramedWindowKeepsItsWholeFrame) {
  SmallWindow form(bsSingle);
  const int b = (form.Width - form.ClientWidth) / 2;
  const int t = form.Height - form.ClientHeight - b;
  ASSERT_GT(b, 0);
  ASSERT_GT(t, b);
  CutWindowToControls(form);

  const TRect window{0, 0, form.Width, form.Height};
  Pixels expected = PixelsOf({{0, 0, form.Width, t}, {0, 0, b, form.Height},
                              {form.Width - b, 0, form.Width, form.Height}, {0, form.Height - b, form.Width, form.Height}},
                             window);
  for (const TRect& r : kChildren) {
    // Children sit at the client origin and are cut to the client area.
    const TRect in_client{std::max(r.Left, 0) + b, std::max(r.Top, 0) + t, std::min(r.Right, 100) + b,
                          std::min(r.Bottom, 50) + t};
    for (const auto& p : PixelsOf({in_client}, window)) expected.insert(p);
  }
  EXPECT_EQ(WindowRegionPixels(form), expected);
  // The frame is the window manager's to draw; the client window is cut.
  Pixels client_part;
  for (const auto& p : expected)
    if (p.first >= b && p.first < b + 100 && p.second >= t && p.second < t + 50) client_part.insert(p);
  EXPECT_EQ(NativeShapePixels(form), client_part);
}

TEST(WindowRegion, RebuildingReleasesEveryRegionItMade) {
  SmallWindow form(bsNone);
  const int before = LiveRegionCount();
  for (int i = 0; i < 3; ++i) CutWindowToControls(form);
  EXPECT_EQ(LiveRegionCount(), before) << "temporaries released, the window's own handed over";
}

TEST(WindowRegion, FollowsControlsThatMoved) {
  SmallWindow form(bsNone);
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
