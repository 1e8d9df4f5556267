// What the column guide does differently from the row guide: its layout, the
// width rule at 213, its worked columns, the caption marks on its lines and
// its toolbar's places. What the two share is tested through the row guide.
#include "colguide/column_guide_window.h"

using WindowUnderTest = ColumnGuideWindow;
#include "extent_guide_fixture.h"

namespace {

class ColumnGuide : public ExtentGuideTest<Axis::Horizontal> {};

using Columns = Coordinates;

// Columns 0 to P-1 of rows 480 to 520 (the strip), plus the given line
// columns from row 2 to row 479, cut to a window `window_width` wide.
std::vector<TRect> ExpectedShape(int strip_width, const std::set<int>& line_columns, int window_width) {
  std::vector<TRect> rects{{0, 480, std::min(strip_width, window_width), 521}};
  for (int x : line_columns)
    if (x < window_width) rects.push_back({x, 2, x + 1, 480});
  return rects;
}

TEST_F(ColumnGuide, AtStart) {
  EXPECT_EQ(form->Width, 214);
  EXPECT_EQ(form->Height, 521);
  EXPECT_EQ(form->ClientWidth, 214);
  EXPECT_EQ(form->ClientHeight, 521);
  EXPECT_EQ(form->extent_label->Caption, " 213");
  EXPECT_EQ(form->extent_label->Left, 68);
  EXPECT_EQ(form->extent_label->Top, 3);
  EXPECT_EQ(form->division_box->Text, "col");
  EXPECT_EQ(form->extent_bar->Position, 213);
  EXPECT_EQ(form->strip->Width, 213);
  EXPECT_EQ(form->far_edge->Left, 212);
  EXPECT_EQ(Dividers(), Columns(8, 0));
  for (TPanel* line : AllLines()) {
    EXPECT_EQ(line->Top, 2);
    EXPECT_EQ(line->Height, 478);
    EXPECT_EQ(line->Color, clBlue);
  }
  EXPECT_EQ(form->DivisionCount, 0);
  EXPECT_TRUE(errors.empty()) << "no handler runs at load";
  // Rows 0 and 1 and the rightmost column are see-through.
  EXPECT_TRUE(SameShape(Shape(), ExpectedShape(213, {0, 212}, 214)));
}

TEST_F(ColumnGuide, TheHorizontalScrollBarIsNineHighFromTheStartAndAfterTheToggle) {
  form->Show();
  const std::vector<TRect> shape = Shape();
  for (int click = 0; click < 2; ++click) {
    EXPECT_EQ(form->extent_bar->BoundsRect, (TRect{13, 508, 13 + 184, 508 + 9})) << "click " << click;
    form->StayOnTopClick(form->stay_on_top);
  }
  EXPECT_TRUE(SameShape(Shape(), shape));
}

// The divider columns for P = 213, 500 and 1024, N = 2 to 9.
const Worked kWorked[] = {
    {213, 2, {105}},
    {213, 3, {71, 142}},
    {213, 4, {53, 106, 159}},
    {213, 5, {42, 84, 126, 168}},
    {213, 6, {35, 70, 105, 140, 175}},
    {213, 7, {30, 60, 90, 120, 150, 180}},
    {213, 8, {26, 52, 78, 104, 130, 156, 182}},
    {213, 9, {23, 46, 69, 92, 115, 138, 161, 184}},
    {500, 2, {249}},
    {500, 3, {166, 332}},
    {500, 4, {125, 250, 375}},
    {500, 5, {100, 200, 300, 400}},
    {500, 6, {83, 166, 249, 332, 415}},
    {500, 7, {71, 142, 213, 284, 355, 426}},
    {500, 8, {62, 124, 186, 248, 310, 372, 434}},
    {500, 9, {55, 110, 165, 220, 275, 330, 385, 440}},
    {1024, 2, {511}},
    {1024, 3, {341, 682}},
    {1024, 4, {256, 512, 768}},
    {1024, 5, {204, 408, 612, 816}},
    {1024, 6, {170, 340, 510, 680, 850}},
    {1024, 7, {146, 292, 438, 584, 730, 876}},
    {1024, 8, {128, 256, 384, 512, 640, 768, 896}},
    {1024, 9, {113, 226, 339, 452, 565, 678, 791, 904}},
};

TEST_F(ColumnGuide, DivisionPlacesTheWorkedColumnsAndTheShapeFollows) {
  for (const bool extent_first : {true, false})
    for (const auto& w : kWorked) {
      SCOPED_TRACE(::testing::Message() << "P " << w.p << " N " << w.n << (extent_first ? "" : ", N first"));
      if (extent_first) {
        Extent(w.p);
        Choose(w.n);
      } else {
        Choose(w.n);
        Extent(w.p);
      }
      EXPECT_EQ(form->DivisionCount, w.n);
      EXPECT_EQ(Dividers(), WithParked(w.at));
      EXPECT_EQ(form->far_edge->Left, w.p - 1);
      EXPECT_EQ(form->strip->Width, w.p);
      EXPECT_EQ(form->extent_label->Caption, " " + IntToStr(w.p));
      std::set<int> columns{0, w.p - 1};
      columns.insert(w.at.begin(), w.at.end());
      EXPECT_TRUE(SameShape(Shape(), ExpectedShape(w.p, columns, form->Width)));
      for (TPanel* line : AllLines()) EXPECT_EQ(line->BoundsRect->Top, 2) << line->Name << " only moves across";
    }
  EXPECT_TRUE(errors.empty());
}

TEST_F(ColumnGuide, TheWindowFollowsTheWidthOnlyAbove213) {
  Extent(214);  // one step right from the start
  EXPECT_EQ(form->Width, 214);
  EXPECT_EQ(form->strip->Width, 214);
  EXPECT_EQ(form->far_edge->Left, 213);
  EXPECT_EQ(form->extent_label->Caption, " 214");
  EXPECT_TRUE(SameShape(Shape(), ExpectedShape(214, {0, 213}, 214)));

  Choose(3);
  Extent(600);
  EXPECT_EQ(form->Width, 600);
  EXPECT_EQ(form->Height, 521) << "the height never changes";
  Extent(213);  // straight back, as a quick drag of the thumb gives
  EXPECT_EQ(form->Width, 600) << "the window keeps its last width above 213";
  EXPECT_EQ(form->strip->Width, 213);
  EXPECT_EQ(form->far_edge->Left, 212);
  EXPECT_EQ(Dividers(), WithParked({71, 142}));
  EXPECT_EQ(form->extent_label->Caption, " 213");
  EXPECT_TRUE(SameShape(Shape(), ExpectedShape(213, {0, 71, 142, 212}, 600)))
      << "the window looks and takes clicks as one 213 wide";
  Extent(600);
  Extent(214);  // above 213, so the window follows
  EXPECT_EQ(form->Width, 214);
}

// --- the caption marks -------------------------------------------------------

// The pixels of a line that are not its colour, as rows of the line.
std::vector<int> MarkRows(const TPanel& line) {
  const TBitmap shot = line.Snapshot();
  EXPECT_EQ(shot.Width(), 1);
  EXPECT_EQ(shot.Height(), 478);
  std::vector<int> rows;
  for (int y = 0; y < shot.Height(); ++y)
    if (shot.Pixel(0, y) != ColorToRGB(line.Color)) rows.push_back(y);
  return rows;
}

TEST_F(ColumnGuide, EveryLineButTheNearEdgeLineCarriesAFewDarkPixelsHalfWayDown) {
  Choose(9);  // the dividers out where each can be seen by itself
  for (const TColor colour : {clBlue, clRed}) {
    if (colour == clRed) form->RedChipClick(form->red_chip);
    EXPECT_TRUE(MarkRows(*form->near_edge).empty()) << "the near edge line carries no caption";
    const std::vector<int> mark = MarkRows(*form->far_edge);
    ASSERT_FALSE(mark.empty()) << "the middle column of \"Panel5\" shows";
    EXPECT_LE(mark.size(), 8u) << "at most a few pixels";
    // Within one text line (8-pixel characters) about the line's middle, row 239.
    EXPECT_GE(mark.front(), 239 - 8);
    EXPECT_LE(mark.back(), 239 + 8);
    for (int k = 1; k <= 8; ++k) EXPECT_EQ(MarkRows(*Divider(k)), mark) << "divider " << k;
    for (int y : mark) {  // dark: darker than the line's own colour
      const std::uint32_t rgb = form->far_edge->Snapshot().Pixel(0, y);
      EXPECT_LT((rgb >> 16 & 0xFF) + (rgb >> 8 & 0xFF) + (rgb & 0xFF), 255u) << y;
    }
  }
  Choose(2);  // parked lines keep their marks
  EXPECT_FALSE(MarkRows(*Divider(8)).empty());
}

// --- the toolbar -------------------------------------------------------------

TEST_F(ColumnGuide, NudgesPutTheCursorSixPixelsIntoThePressedButtonFromTheNewPlace) {
  ExpectNudges({{&ColumnGuideWindow::NudgeLeftClick, &ColumnGuideWindow::nudge_left, -1, 0, {20, 494}},
                {&ColumnGuideWindow::NudgeRightClick, &ColumnGuideWindow::nudge_right, +1, 0, {33, 494}},
                {&ColumnGuideWindow::NudgeUpClick, &ColumnGuideWindow::nudge_up, 0, -1, {50, 494}},
                {&ColumnGuideWindow::NudgeDownClick, &ColumnGuideWindow::nudge_down, 0, +1, {67, 494}}});
}

TEST_F(ColumnGuide, StayOnTopKeepsTheWidthTheDivisionAndTheColours) {
  form->Show();
  Extent(400);
  Choose(6);
  form->RedChipClick(form->red_chip);
  const std::vector<TRect> shape = Shape();
  const Columns at = Dividers();
  for (const bool on_top : {true, false}) {
    form->StayOnTopClick(form->stay_on_top);
    EXPECT_EQ(form->TopMost, on_top);
    EXPECT_EQ(form->Width, 400);
    EXPECT_TRUE(SameShape(Shape(), shape));
    EXPECT_EQ(Dividers(), at);
    EXPECT_EQ(form->extent_bar->Position, 400);
    EXPECT_EQ(form->extent_label->Caption, " 400");
    EXPECT_EQ(form->dividers[7]->Color, clRed);
  }
}

}  // namespace
