/*
 * Sets the row guide's extent P and division count N, then compares line rows, sizes, texts and
 * shape with worked values. P gives the strip's height and puts the far edge line at P - 1; an N
 * from 2 to 9 places N - 1 of the eight dividers and parks the rest. Another number is stored but
 * places nothing, and a text that is no number reports an error. The last test records the child
 * bounds at each re-cut, to show that no control moves after it.
 */
#include <functional>

#include "rowguide/row_guide_window.h"

using WindowUnderTest = RowGuideWindow;
#include "extent_guide_fixture.h"

namespace {

// The row guide's window, built and created as at start, not yet shown.
class RowGuide : public ExtentGuideTest<Axis::Vertical> {
 protected:
  // The rows column 41 is in the shape at: the lines, plus the strip.
  std::set<int> LineRowsInShape() const {
    std::set<int> rows;
    // Right edges are excluded, so this picks the rectangles that cover column 41, the first one
    // beyond the strip's columns 0 to 40. The set keeps a row once even if several rectangles
    // cover it.
    for (const TRect& r : Shape())
      if (r.Left <= 41 && r.Right > 41)
        for (int y = r.Top; y < r.Bottom; ++y) rows.insert(y);
    return rows;
  }
};

using Rows = Coordinates;

// Rows 0 to H-1 of columns 0 to 40, plus the given line rows from 41 to 511.
std::vector<TRect> ExpectedShape(int strip_height, std::set<int> line_rows) {
  std::vector<TRect> rects;
  for (int y = 0; y < strip_height; ++y) rects.push_back({0, y, line_rows.count(y) ? 512 : 41, y + 1});
  for (int y : line_rows)
    if (y >= strip_height) rects.push_back({41, y, 512, y + 1});
  return rects;
}

TEST_F(RowGuide, AtStart) {
  EXPECT_EQ(form->Width, 512);
  EXPECT_EQ(form->Height, 214);
  EXPECT_EQ(form->ClientWidth, 512);
  EXPECT_EQ(form->ClientHeight, 214);
  EXPECT_EQ(form->extent_label->Caption, " 214");
  EXPECT_EQ(form->extent_label->Left, 2);
  EXPECT_EQ(form->extent_label->Top, 66);
  EXPECT_GE(form->extent_label->Width, 20);
  EXPECT_EQ(form->division_box->Text, "row");
  EXPECT_EQ(form->division_box->Items, (std::vector<String>{"2", "3", "4", "5", "6", "7", "8", "9"}));
  EXPECT_EQ(form->extent_bar->Position, 214);
  EXPECT_EQ(form->far_edge->Top, 213);
  EXPECT_EQ(Dividers(), Rows(8, 0));
  for (TPanel* line : AllLines()) EXPECT_EQ(line->Color, clBlue);
  EXPECT_EQ(form->DivisionCount, 0);
  EXPECT_TRUE(errors.empty()) << "no handler runs at load";
  // The eight dividers still stand on row 0 together with the near edge line, so the shape shows
  // just two line rows.
  EXPECT_TRUE(SameShape(Shape(), ExpectedShape(214, {0, 213})));
}

TEST_F(RowGuide, ExtentLabelSizesToItsTextButNeverBelowTwenty) {
  Extent(768);
  EXPECT_EQ(form->extent_label->Caption, " 768");
  const int normal = form->extent_label->Width;
  form->extent_label->Caption = " ";
  EXPECT_EQ(form->extent_label->Width, 20);
  form->extent_label->Caption = " 768768768";
  EXPECT_GT(form->extent_label->Width, normal);
  EXPECT_EQ(form->extent_label->Left, 2) << "it widens to the right";
}

// Thinning sets Left to 3 and Width to 9, so the right edge stays at 3 + 9 = 12. The bar remains
// within the strip's columns 0 to 40, which is why the shape doesn't change.
TEST_F(RowGuide, FirstActivationThinsTheScrollBarKeepingItsRightEdgeAndTheShape) {
  form->Show();
  const int standard = TScrollBar::StandardThickness();
  EXPECT_EQ(form->extent_bar->Width, standard);
  EXPECT_EQ(form->extent_bar->Left + form->extent_bar->Width, 12);
  const auto shape = Shape();
  form->DoActivate();
  EXPECT_EQ(form->extent_bar->Left, 3);
  EXPECT_EQ(form->extent_bar->Width, 9);
  EXPECT_TRUE(SameShape(Shape(), shape));
  // A width the handler would not choose shows whether it runs again: a second run would bring
  // back 9.
  form->extent_bar->Width = 20;
  form->DoActivate();  // activation runs the handler only the first time
  EXPECT_EQ(form->extent_bar->Width, 20);
}

// The divider rows for P = 214, 215, 500, 768 and N = 2 to 9.
const Worked kWorked[] = {
    {214, 2, {106}},
    {214, 3, {71, 142}},
    {214, 4, {53, 106, 159}},
    {214, 5, {42, 84, 126, 168}},
    {214, 6, {35, 70, 105, 140, 175}},
    {214, 7, {30, 60, 90, 120, 150, 180}},
    {214, 8, {26, 52, 78, 104, 130, 156, 182}},
    {214, 9, {23, 46, 69, 92, 115, 138, 161, 184}},
    {215, 2, {106}},
    {215, 3, {71, 142}},
    {215, 4, {53, 106, 159}},
    {215, 5, {43, 86, 129, 172}},
    {215, 6, {35, 70, 105, 140, 175}},
    {215, 7, {30, 60, 90, 120, 150, 180}},
    {215, 8, {26, 52, 78, 104, 130, 156, 182}},
    {215, 9, {23, 46, 69, 92, 115, 138, 161, 184}},
    {500, 2, {249}},
    {500, 3, {166, 332}},
    {500, 4, {125, 250, 375}},
    {500, 5, {100, 200, 300, 400}},
    {500, 6, {83, 166, 249, 332, 415}},
    {500, 7, {71, 142, 213, 284, 355, 426}},
    {500, 8, {62, 124, 186, 248, 310, 372, 434}},
    {500, 9, {55, 110, 165, 220, 275, 330, 385, 440}},
    {768, 2, {383}},
    {768, 3, {256, 512}},
    {768, 4, {192, 384, 576}},
    {768, 5, {153, 306, 459, 612}},
    {768, 6, {128, 256, 384, 512, 640}},
    {768, 7, {109, 218, 327, 436, 545, 654}},
    {768, 8, {96, 192, 288, 384, 480, 576, 672}},
    {768, 9, {85, 170, 255, 340, 425, 510, 595, 680}},
};

// In the worked rows, divider k stands at k times P / N truncated: 214 / 5 = 42 gives 42, 84, 126
// and 168. N = 2 is the exception, its one divider standing a row higher, at 214 / 2 - 1 = 106.
TEST_F(RowGuide, DivisionPlacesTheWorkedRowsAndTheShapeFollows) {
  // The table must stay in rising order of P. One window serves the whole loop, and after a larger
  // extent a return to 214 would leave its height as it was, so the Height check below would fail.
  for (const auto& w : kWorked) {
    Extent(w.p);
    Choose(w.n);
    EXPECT_EQ(form->DivisionCount, w.n);
    EXPECT_EQ(Dividers(), WithParked(w.at)) << "P " << w.p << " N " << w.n;
    EXPECT_EQ(form->far_edge->Top, w.p - 1);
    EXPECT_EQ(form->strip->Height, w.p);
    EXPECT_EQ(form->Height, w.p);
    EXPECT_EQ(form->extent_label->Caption, " " + IntToStr(w.p));
    std::set<int> rows{0, w.p - 1};
    rows.insert(w.at.begin(), w.at.end());
    EXPECT_TRUE(SameShape(Shape(), ExpectedShape(w.p, rows))) << "P " << w.p << " N " << w.n;
  }
  EXPECT_TRUE(errors.empty());
}

TEST_F(RowGuide, TheExtentMovesTheDividersInUseAndLeavesTheParkedOnes) {
  Extent(300);
  EXPECT_EQ(Dividers(), Rows(8, 0)) << "right after start no divider follows the extent";
  EXPECT_EQ(form->far_edge->Top, 299);
  // Going through 9 first puts all eight dividers to use, so the choice of 3 has to park six of
  // them again.
  Choose(9);
  Choose(3);
  EXPECT_EQ(Dividers(), WithParked({100, 200}));
  Extent(214);
  EXPECT_EQ(Dividers(), WithParked({71, 142}));
  for (const auto& w : kWorked)  // the same rows whichever way round P and N were set
    if (w.n == 3) {
      Extent(w.p);
      EXPECT_EQ(Dividers(), WithParked(w.at)) << w.p;
    }
}

TEST_F(RowGuide, NineThenThreeAtTheStartHeight) {
  Choose(9);
  EXPECT_EQ(Dividers(), (Rows{23, 46, 69, 92, 115, 138, 161, 184}));
  Choose(3);
  EXPECT_EQ(Dividers(), WithParked({71, 142}));
  EXPECT_EQ(form->far_edge->Top, 213);
}

TEST_F(RowGuide, AJumpBackToTheMinimumKeepsTheWindowHeightButTheShapeIsThatOfTheMinimum) {
  Choose(4);
  Extent(500);
  Extent(214);
  EXPECT_EQ(form->Height, 500) << "the window is never set below 215 again";
  EXPECT_EQ(form->strip->Height, 214);
  EXPECT_EQ(form->far_edge->Top, 213);
  EXPECT_EQ(Dividers(), WithParked({53, 106, 159}));
  EXPECT_TRUE(SameShape(Shape(), ExpectedShape(214, {0, 53, 106, 159, 213})));
}

TEST_F(RowGuide, ANumberOutsideTwoToNineIsStoredAndMovesNothing) {
  Choose(5);
  Extent(300);
  const Rows placed = WithParked({60, 120, 180, 240});
  ASSERT_EQ(Dividers(), placed);
  // $A and x10 are hexadecimal for 10 and 16, so they count as integers outside the range and not
  // as errors.
  for (const char* text : {"1", "12", "0", "-3", "$A", "x10"}) {
    Type(text);
    EXPECT_EQ(form->DivisionCount, StrToInt(text));
    EXPECT_EQ(Dividers(), placed) << text;
  }
  Type("1");
  // Had 5 still been in force, 400 would put the dividers at 80, 160, 240 and 320; with 1 stored
  // they keep the rows worked out for 300.
  Extent(400);  // the dividers no longer follow
  EXPECT_EQ(Dividers(), placed);
  EXPECT_EQ(form->far_edge->Top, 399);
  // The far edge goes up to row 213 while the fourth divider keeps row 240, which is still inside
  // the window because its height does not drop back to the minimum.
  Extent(200 + 14);  // a divider left beyond the far edge line still shows
  EXPECT_EQ(LineRowsInShape().count(240), 1u);
  Choose(5);  // back in step
  EXPECT_EQ(Dividers(), WithParked({42, 84, 126, 168}));
  Type("4");  // a typed number from 2 to 9 places too
  EXPECT_EQ(Dividers(), WithParked({53, 106, 159}));
  EXPECT_TRUE(errors.empty());
}

TEST_F(RowGuide, ATextThatIsNoNumberBringsUpTheErrorAndChangesNothing) {
  Choose(4);
  // Whatever this edit reports is cleared, so the list compared below holds just the six messages
  // of the loop.
  Type("row");
  errors.clear();
  const auto shape = Shape();
  const Rows rows = Dividers();
  for (const char* text : {"ro", "r", "", "3 ", "<b>5</b>", "9x"}) {
    Type(text);
    EXPECT_EQ(form->division_box->Text, text) << "the drop-down keeps the text";
  }
  EXPECT_EQ(errors,
            (std::vector<String>{"'ro' is not a valid integer value", "'r' is not a valid integer value",
                                 "'' is not a valid integer value", "'3 ' is not a valid integer value",
                                 "'<b>5</b>' is not a valid integer value", "'9x' is not a valid integer value"}));
  EXPECT_EQ(form->DivisionCount, 4);
  EXPECT_EQ(Dividers(), rows);
  EXPECT_TRUE(SameShape(Shape(), shape));
}

TEST_F(RowGuide, DeletingRowLetterByLetterShowsTheErrorThreeTimes) {
  Type("ro");
  Type("r");
  Type("");
  EXPECT_EQ(errors.size(), 3u);
  EXPECT_EQ(form->DivisionCount, 0);
  EXPECT_EQ(Dividers(), Rows(8, 0));
}

TEST_F(RowGuide, APastedTextOfAnyLengthIsOneErrorAndChangesNothing) {
  Choose(3);
  errors.clear();
  // The first paste is digits throughout but far beyond the range of an integer, so it must fail
  // just as the non-numeric ones do.
  for (const String& pasted : {String(200000, '7'), String(50000, '<') + "\n\t\x01", String(100000, 'x')}) {
    Type(pasted);
  }
  ASSERT_EQ(errors.size(), 3u) << "one box for each edit";
  for (const String& e : errors) EXPECT_NE(e.find("is not a valid integer value"), String::npos);
  EXPECT_EQ(form->DivisionCount, 3);
  EXPECT_EQ(Dividers(), WithParked({71, 142}));
  EXPECT_EQ(form->division_box->Items->size(), 8u);
}

TEST_F(RowGuide, ChipsRecolourAllTenLinesAndNeverTheShape) {
  // Four parts use three dividers and leave five parked, so the click has to recolour parked lines
  // as well as those in use.
  Choose(4);
  const auto shape = Shape();
  form->RedChipClick(form->red_chip);
  for (TPanel* line : AllLines()) EXPECT_EQ(line->Color, clRed);
  EXPECT_EQ(form->red_chip->Color, clRed);
  EXPECT_EQ(form->blue_chip->Color, clBlue) << "the chips keep their own colours";
  EXPECT_TRUE(SameShape(Shape(), shape));
  Choose(9);  // the parked lines come out red
  for (int k = 1; k <= 8; ++k) EXPECT_EQ(Divider(k)->Color, clRed);
  form->BlueChipClick(form->blue_chip);
  for (TPanel* line : AllLines()) EXPECT_EQ(line->Color, clBlue);
}

TEST_F(RowGuide, ChoosingTheSameItemAgainIsNoChange) {
  Choose(5);
  // The edit between the two choices changes the text, so picking 5 again counts as a change and
  // stores 5 over 1.
  Type("1");
  Choose(5);
  EXPECT_EQ(form->DivisionCount, 5) << "a choice after an edit is a change";
  // 77 is a marker: a run of the change handler would overwrite it with 5.
  form->DivisionCount = 77;
  Choose(5);
  EXPECT_EQ(form->DivisionCount, 77) << "the same choice twice fires once";
}

TEST_F(RowGuide, ThePressOnTheWindowsOwnSurfaceLandsOnTheCaption) {
  TWMNCHitTest message;
  message.Pos = {5, 5};
  form->WMNCHitTest(message);
  // Windows treats a caption hit like a press on a title bar, so the window can be dragged by its
  // own surface.
  EXPECT_EQ(message.Result, HTCAPTION);
}

// --- the toolbar -------------------------------------------------------------

TEST_F(RowGuide, NudgesMoveOnePixelAndPutTheCursorBackOnTheButton) {
  ExpectNudges({{&RowGuideWindow::NudgeLeftClick, &RowGuideWindow::nudge_left, -1, 0, {25, 55}},
                {&RowGuideWindow::NudgeRightClick, &RowGuideWindow::nudge_right, +1, 0, {25, 71}},
                {&RowGuideWindow::NudgeUpClick, &RowGuideWindow::nudge_up, 0, -1, {25, 87}},
                {&RowGuideWindow::NudgeDownClick, &RowGuideWindow::nudge_down, 0, +1, {25, 102}}});
}

TEST_F(RowGuide, NudgingHasNoBound) {
  // From 1 the three steps go to 0, -1 and -2, so Left turns negative with nothing holding it at
  // zero.
  form->Left = 1;
  for (int i = 0; i < 3; ++i) form->NudgeLeftClick(form->nudge_left);
  EXPECT_EQ(form->Left, -2);
}

TEST_F(RowGuide, StayOnTopToggleKeepsPlaceShapeAndControls) {
  form->Show();
  form->DoActivate();
  // Extent, division and colour are moved off their starting values, so a toggle that restored the
  // defaults would fail the checks.
  Extent(400);
  Choose(6);
  form->RedChipClick(form->red_chip);
  const int left = form->Left, top = form->Top;
  const auto shape = Shape();
  const Rows rows = Dividers();
  for (const bool on_top : {true, false}) {
    form->stay_on_top->SetFocus();
    form->StayOnTopClick(form->stay_on_top);
    EXPECT_EQ(form->TopMost, on_top);
    EXPECT_EQ(form->FormStyle, on_top ? fsStayOnTop : fsNormal);
    EXPECT_EQ(form->Left, left);
    EXPECT_EQ(form->Top, top);
    EXPECT_TRUE(SameShape(Shape(), shape));
    EXPECT_EQ(Dividers(), rows);
    EXPECT_EQ(form->extent_bar->Position, 400);
    EXPECT_EQ(form->division_box->Text, "6");
    EXPECT_EQ(form->near_edge->Color, clRed);
    EXPECT_EQ(form->extent_bar->Left, 3);
    EXPECT_EQ(form->extent_bar->Width, 9);
    EXPECT_EQ(form->extent_label->Caption, " 400");
    EXPECT_FALSE(form->stay_on_top->Focused);
  }
}

TEST_F(RowGuide, CloseHidesTheWindow) {
  form->Show();
  ASSERT_TRUE(form->Showing);
  form->CloseClick(form->close_button);
  EXPECT_FALSE(form->Showing);
}

// The row guide, recording the bounds of its direct children at each re-cut.
class RecutRecordingRowGuide : public RowGuideWindow {
 public:
  void Recut() override {
    // The base class cuts first, so a re-cut that throws is neither counted nor recorded.
    RowGuideWindow::Recut();
    ++recuts;
    cut_bounds = ChildBounds();
  }
  std::vector<TRect> ChildBounds() const {
    std::vector<TRect> bounds;
    for (int i = 0; i < ControlCount; ++i) bounds.push_back(Controls[i]->BoundsRect);
    return bounds;
  }
  int recuts = 0;
  std::vector<TRect> cut_bounds;
};

// Each path that moves or resizes a control, after the ones before it: the
// last re-cut saw every control where it now stands.
TEST(RowGuideRecut, EveryPathThatMovesOrResizesAControlEndsWithTheRecut) {
  RecutRecordingRowGuide form;
  form.DoCreate();
  EXPECT_EQ(form.recuts, 1) << "the creation cuts once";
  form.Show();
  // The paths run in this order on one window, each starting from what the one before left. Moving
  // an entry changes what later ones exercise: the second extent step needs a division picked
  // before it.
  const struct {
    const char* path;
    std::function<void()> run;
  } paths[] = {
      {"first activation (the scroll bar thinned)", [&] { form.DoActivate(); }},
      {"extent step", [&] { form.extent_bar->Position = 300; }},
      {"division picked", [&] { form.division_box->SelectItem(4); }},
      {"extent step with a division", [&] { form.extent_bar->Position = 500; }},
      {"division out of range typed", [&] { form.division_box->EditText("12"); }},
      {"extent back to the minimum", [&] { form.extent_bar->Position = 214; }},
      {"stay on top", [&] { form.StayOnTopClick(form.stay_on_top); }},
      {"stay on top let go", [&] { form.StayOnTopClick(form.stay_on_top); }},
  };
  for (const auto& p : paths) {
    const int before = form.recuts;
    p.run();
    EXPECT_GT(form.recuts, before) << p.path;
    // A control moved after the last cut would differ here, while the count above would still
    // pass. More than one cut per path is allowed.
    EXPECT_EQ(form.cut_bounds, form.ChildBounds()) << p.path;
  }
}

}  // namespace
