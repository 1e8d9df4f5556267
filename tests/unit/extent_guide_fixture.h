#pragma once
// A guide with an extent (the row or the column guide), built and created as
// at start and not yet shown. Name the guide's window class WindowUnderTest
// before this header: each guide's tests are a program of their own.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "created_window.h"
#include "pixels.h"

using Coordinates = std::vector<int>;  // of divider lines 1 to 8, or of some of them

template <Axis kAxis>
class ExtentGuideTest : public CreatedWindow {
 protected:
  // Where a line stands: its Top in the row guide, its Left in the column guide.
  static int At(const TControl* line) { return kAxis == Axis::Vertical ? line->Top : line->Left; }

  TPanel* Divider(int k) const { return form->dividers[k - 1]; }
  Coordinates Dividers() const {
    Coordinates at;
    for (int k = 1; k <= 8; ++k) at.push_back(At(Divider(k)));
    return at;
  }
  std::vector<TPanel*> AllLines() const {
    std::vector<TPanel*> lines{form->near_edge, form->far_edge};
    for (int k = 1; k <= 8; ++k) lines.push_back(Divider(k));
    return lines;
  }
  void Choose(int n) { form->division_box->SelectItem(n - 2); }
  void Type(const String& text) { form->division_box->EditText(text); }
  void Extent(int p) { form->extent_bar->Position = p; }
  std::vector<TRect> Shape() const { return WindowShapeRects(form->Handle); }

  // A nudge button and where the cursor lands after its click, from the
  // window's top-left corner.
  struct Nudge {
    void (WindowUnderTest::*click)(TObject*);
    TBitBtn* WindowUnderTest::* button;
    int dx, dy;
    TPoint cursor;
  };
  // Clicks each button four times, focused as a press leaves it: each click
  // moves the window one pixel, puts the cursor on the button from the new
  // place and leaves the button unfocused. Left and right, up and down cancel.
  void ExpectNudges(const Nudge (&nudges)[4]) {
    form->Show();
    form->Left = 300;
    form->Top = 200;
    for (const Nudge& c : nudges)
      for (int i = 1; i <= 4; ++i) {
        const int left = form->Left, top = form->Top;
        TBitBtn* button = (*form).*c.button;
        button->SetFocus();
        SetCursorPos(0, 0);
        ((*form).*c.click)(button);
        EXPECT_EQ(form->Left, left + c.dx);
        EXPECT_EQ(form->Top, top + c.dy);
        TPoint at;
        GetCursorPos(at);
        EXPECT_EQ(at, (TPoint{form->Left + c.cursor.X, form->Top + c.cursor.Y})) << button->Name;
        EXPECT_FALSE(button->Focused) << button->Name;
        EXPECT_TRUE(button->Enabled);
      }
    EXPECT_EQ(form->Left, 300);
    EXPECT_EQ(form->Top, 200);
  }
};

// The divider lines a division places, with the unused ones parked at 0.
inline Coordinates WithParked(Coordinates at) {
  at.resize(8, 0);
  return at;
}

inline bool SameShape(const std::vector<TRect>& a, const std::vector<TRect>& b) { return PixelsOf(a) == PixelsOf(b); }

// Divider coordinates for one extent and one division, as worked out by hand.
struct Worked {
  int p, n;
  Coordinates at;
};
