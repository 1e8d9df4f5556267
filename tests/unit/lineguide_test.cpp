/*
 * Drives the line guide's window through its click handlers and checks size, shape, colours,
 * position and cursor. The expected shape is a pixel set built by hand, and the actual one is read
 * back through the form's handle, so the two compare equal however the window was cut into
 * rectangles. The tests work on the fixture's form, and those that need focus, cursor or
 * visibility show it first.
 */
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <utility>

#include "lineguide/line_guide_window.h"
using WindowUnderTest = LineGuideWindow;
#include "created_window.h"
#include "pixels.h"

namespace {

// The line guide's window, built and created as at start, not yet shown.
class LineGuide : public CreatedWindow {
 protected:
  Pixels Shape() const { return ShapePixels(form->Handle); }
  std::vector<TPanel*> ShortLines() const { return {form->short_lines.begin(), form->short_lines.end()}; }
};

// Columns 0 to 40 of rows 0 to 68, and row 0 from column 41 to 664.
Pixels StripAndLine() {
  Pixels p;
  for (int y = 0; y < 69; ++y)
    for (int x = 0; x <= 40; ++x) p.insert({x, y});
  // The window is 667 columns wide, yet the line ends at 664, so columns 665 and 666 lie outside
  // the shape.
  for (int x = 41; x <= 664; ++x) p.insert({x, 0});
  return p;
}

TEST_F(LineGuide, KeepsItsSizeThoughTheStripReachesPastItAndIsCutToStripAndLine) {
  EXPECT_EQ(form->strip->Height, 71);
  EXPECT_EQ(Shape(), StripAndLine());
  form->Show();
  for (int i = 0; i < 2; ++i) {  // before and after the child windows come to life
    EXPECT_EQ(form->Width, 667);
    EXPECT_EQ(form->Height, 69);
    EXPECT_EQ(form->ClientWidth, 667);
    EXPECT_EQ(form->ClientHeight, 69);
    form->Recut();
  }
  EXPECT_EQ(Shape(), StripAndLine());
  EXPECT_TRUE(errors.empty());
}

TEST_F(LineGuide, ChipsRecolourTheLongLineAloneAndNeverTheShape) {
  // Each chip is clicked twice running, so a repeat must leave the line's colour as it is. Red
  // comes first, since the line starts out blue and a blue click would show no change.
  const struct {
    TPanel* LineGuideWindow::* chip;
    void (LineGuideWindow::*click)(TObject*);
    TColor line;
  } clicks[] = {
      {&LineGuideWindow::red_chip, &LineGuideWindow::RedChipClick, clRed},
      {&LineGuideWindow::red_chip, &LineGuideWindow::RedChipClick, clRed},
      {&LineGuideWindow::blue_chip, &LineGuideWindow::BlueChipClick, clBlue},
      {&LineGuideWindow::blue_chip, &LineGuideWindow::BlueChipClick, clBlue},
      {&LineGuideWindow::red_chip, &LineGuideWindow::RedChipClick, clRed},
  };
  EXPECT_EQ(form->long_line->Color, clBlue);
  for (const auto& c : clicks) {
    ((*form).*c.click)((*form).*c.chip);
    EXPECT_EQ(form->long_line->Color, c.line);
    for (TPanel* line : ShortLines()) EXPECT_EQ(line->Color, clBlue) << line->Name << " lies under the long line";
    EXPECT_EQ(form->red_chip->Color, clRed) << "the chips keep their own colours";
    EXPECT_EQ(form->blue_chip->Color, clBlue);
    EXPECT_EQ(Shape(), StripAndLine());
  }
}

TEST_F(LineGuide, UpAndDownNudgesMoveOnePixelAndPutTheCursorBackOnTheButton) {
  form->Show();
  form->Left = 300;
  form->Top = 200;
  const struct {
    void (LineGuideWindow::*click)(TObject*);
    TBitBtn* LineGuideWindow::* button;
    int dy;
    TPoint cursor;  // from the window's top-left corner
  } cases[] = {
      {&LineGuideWindow::NudgeUpClick, &LineGuideWindow::nudge_up, -1, {11, 23}},
      {&LineGuideWindow::NudgeDownClick, &LineGuideWindow::nudge_down, +1, {11, 38}},
  };
  const Pixels shape = Shape();
  for (const auto& c : cases) {
    // Three steps up take Top from 200 to 197 and three down bring it back, which the check after
    // the loops relies on.
    for (int i = 1; i <= 3; ++i) {
      const int top = form->Top;
      TBitBtn* button = (*form).*c.button;
      button->SetFocus();
      // With the cursor parked in the corner, its later place is the click's doing: after the
      // first nudge up it must be at (311, 222), from 300 + 11 and 199 + 23.
      SetCursorPos(0, 0);
      ((*form).*c.click)(button);
      EXPECT_EQ(form->Left, 300) << "no sideways nudge";
      EXPECT_EQ(form->Top, top + c.dy);
      TPoint at;
      GetCursorPos(at);
      EXPECT_EQ(at, (TPoint{300 + c.cursor.X, form->Top + c.cursor.Y})) << button->Name;
      EXPECT_FALSE(button->Focused) << button->Name;
      EXPECT_TRUE(button->Enabled);
    }
  }
  EXPECT_EQ(form->Top, 200);
  EXPECT_EQ(Shape(), shape);
}

TEST_F(LineGuide, StayOnTopToggleKeepsColourPlaceAndShape) {
  form->Show();
  // Red differs from the starting blue, so a toggle that put the colour back would be noticed.
  form->RedChipClick(form->red_chip);
  const int left = form->Left, top = form->Top;
  for (const bool on_top : {true, false, true}) {
    form->stay_on_top->SetFocus();
    form->StayOnTopClick(form->stay_on_top);
    EXPECT_EQ(form->TopMost, on_top);
    EXPECT_EQ(form->FormStyle, on_top ? fsStayOnTop : fsNormal);
    EXPECT_EQ(form->Left, left);
    EXPECT_EQ(form->Top, top);
    EXPECT_EQ(form->Width, 667);
    EXPECT_EQ(form->Height, 69);
    EXPECT_EQ(Shape(), StripAndLine());
    EXPECT_EQ(form->long_line->Color, clRed);
    EXPECT_FALSE(form->stay_on_top->Focused);
  }
  EXPECT_TRUE(errors.empty());
}

TEST_F(LineGuide, CloseHidesTheWindow) {
  form->Show();
  ASSERT_TRUE(form->Showing);
  form->CloseClick(form->close_button);
  EXPECT_FALSE(form->Showing);
}

}  // namespace
