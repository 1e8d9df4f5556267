/*
 * Checks the centre grid's window against one rule that places, sizes and colours its controls by
 * their step n from the centre. A name table ties each step to its controls, and small functions
 * give the columns and colours that the rule prescribes. The fixture indexes the created form's
 * controls by name, can render what the form paints into an image and can read back the window's
 * shape. The tests compare positions, stacking, overlaps, shape and pixels with the rule, then
 * turn to the toolbar's buttons, their handlers and the press that drags the window.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <set>

#include "art/centregrid.h"
#include "art/label_face.h"
#include "centregrid/centre_grid_window.h"
using WindowUnderTest = CentreGridWindow;
#include "created_window.h"
#include "pixels.h"
#include "platform/qt/native.h"

namespace {

// The names on the template's columns, step n = 0 to 9 from the centre
// outwards (left, right). The names are the window's description; where each
// control stands and how it looks is the rule's, below.
struct StepNames {
  const char* marks[2];
  const char* bracket;
  const char* labels[3][2];  // rows at 16, 238, 460
};
// The row index is n. Step 0 fills only the left entries, so its right-hand names are null, and
// loops over it either stop at Sides(0) = 1 or skip null names.
const StepNames kNames[] = {
    {{"Image9"}, nullptr, {{"Label29"}, {"Label81"}, {"Label5"}}},
    {{"Image4", "Image5"}, "Image3", {{"Label28", "Label30"}, {"Label77", "Label78"}, {"Label1", "Label2"}}},
    {{"Image7", "Image8"}, "Image6", {{"Label27", "Label31"}, {"Label79", "Label80"}, {"Label3", "Label4"}}},
    {{"Image18", "Image12"}, "Image22", {{"Label26", "Label32"}, {"Label90", "Label84"}, {"Label14", "Label8"}}},
    {{"Image16", "Image10"}, "Image25", {{"Label25", "Label33"}, {"Label88", "Label82"}, {"Label12", "Label6"}}},
    {{"Image19", "Image14"}, "Image26", {{"Label24", "Label34"}, {"Label91", "Label86"}, {"Label15", "Label10"}}},
    {{"Image15", "Image11"}, "Image27", {{"Label23", "Label35"}, {"Label87", "Label83"}, {"Label11", "Label7"}}},
    {{"Image17", "Image13"}, "Image28", {{"Label22", "Label36"}, {"Label89", "Label85"}, {"Label13", "Label9"}}},
    {{"Image24", "Image23"}, "Image29", {{"Label21", "Label37"}, {"Label93", "Label95"}, {"Label20", "Label19"}}},
    {{"Image20", "Image21"}, "Image30", {{"Label18", "Label38"}, {"Label92", "Label94"}, {"Label16", "Label17"}}},
};

// The rule's colours. A step's marks and bracket share one: black on every
// odd step, red on the centre, then yellow, aqua, (255, 0, 128) and azure.
std::uint32_t LineColour(int n) {
  // Halving an even n gives the index: 6 picks entry 3, (255, 0, 128), and 8 picks entry 4, the
  // last. n must stay within 0 to 9, as 10 would index past the end.
  constexpr std::uint32_t kEvenSteps[] = {0xFF0000, 0xFFFF00, 0x00FFFF, 0xFF0080, 0x0080FF};
  return n % 2 == 1 ? 0x000000 : kEvenSteps[n / 2];
}
// A label's box and text colours go by its caption: yellow boxes with the
// desktop's text colour but for "3", "5", "7" and "9".
constexpr std::uint32_t kText = 0x1000000;  // stands for the desktop's text colour
struct LabelColours {
  std::uint32_t box, text;
};
// Caption 7 names black outright instead of kText, so its text stays black when the desktop's text
// colour changes.
LabelColours LabelColoursOf(int n) {
  switch (n) {
    case 3: return {0x00FF00, kText};
    case 5: return {0xFF00FF, kText};
    case 7: return {0xFFFFFF, 0x000000};
    case 9: return {0x00FFFF, kText};
    default: return {0xFFFF00, kText};
  }
}
constexpr int kRows[] = {16, 238, 460};
using enum CentreGridWindow::Side;

// Columns lie 40 pixels apart around 363, the middle of the 727-pixel width: step 9 stands at 3 on
// the left and 723 on the right.
int Column(int n, int side) { return side == 0 ? 363 - 40 * n : 363 + 40 * n; }
int Sides(int n) { return n == 0 ? 1 : 2; }

// Right and Bottom are exclusive, so rectangles that only touch do not overlap: a mark ending at
// 474 and a bracket starting at 474 share no pixel.
bool Overlap(const TRect& a, const TRect& b) {
  return a.Left < b.Right && b.Left < a.Right && a.Top < b.Bottom && b.Top < a.Bottom;
}

// The centre grid's window, built and created as at start, not yet shown.
class CentreGrid : public CreatedWindow {
 protected:
  void SetUp() override {
    // The base goes first, as the loop reads the form. Should two controls share a name, the later
    // replaces the earlier and the map ends up smaller than ControlCount, which the test of the
    // names notices.
    CreatedWindow::SetUp();
    for (int i = 0; i < form->ControlCount; ++i) by_name[form->Controls[i]->Name] = form->Controls[i];
  }

  TControl* Named(const char* name) const {
    const auto it = by_name.find(name);
    return it == by_name.end() ? nullptr : it->second;
  }
  // The place in creation order, where a higher index is drawn later; -1 for a control that is not
  // directly on the form, such as a toolbar button.
  int Index(const TControl* c) const {
    for (int i = 0; i < form->ControlCount; ++i)
      if (form->Controls[i] == c) return i;
    return -1;
  }
  std::vector<TRect> ChildRects() const {
    std::vector<TRect> rects;
    for (int i = 0; i < form->ControlCount; ++i) rects.push_back(form->Controls[i]->BoundsRect);
    return rects;
  }
  Pixels Shape() const { return ShapePixels(form->Handle); }

  // What the form paints on its own surface (the images and labels), over a
  // ground no control uses.
  static constexpr QRgb kGround = 0xFF123456;
  QImage Painted() const {
    QImage image(727, 521, QImage::Format_RGB32);
    image.fill(kGround);
    QPainter painter(&image);
    PaintGraphicChildren(form.get(), painter);
    return image;
  }
  // Resolves kText when called, so a test that changes the palette gets the new colour. 0x1000000
  // has a bit above the 24 of an RGB value and can't be mistaken for one.
  static std::uint32_t Colour(std::uint32_t designed) {
    return designed == kText ? ColorToRGB(clWindowText) : designed;
  }

  std::map<String, TControl*> by_name;
};

TEST_F(CentreGrid, HoldsTheDesignedControlsByName) {
  EXPECT_EQ(form->ClientWidth, 727);
  EXPECT_EQ(form->ClientHeight, 521);
  EXPECT_EQ(form->Width, 727);
  EXPECT_EQ(form->Height, 521);
  EXPECT_EQ(form->Left, 40);
  EXPECT_EQ(form->Top, 10);
  EXPECT_EQ(form->Position, poDesigned);
  EXPECT_EQ(form->FormStyle, fsNormal);

  // 87 is the strip, 19 marks, 9 brackets, 57 labels (19 columns in 3 rows) and the toolbar; the
  // strip, marks and brackets make the 29 images.
  ASSERT_EQ(form->ControlCount, 87);
  int images = 0, labels = 0;
  for (int i = 0; i < form->ControlCount; ++i) {
    images += dynamic_cast<TImage*>(form->Controls[i]) != nullptr;
    labels += dynamic_cast<TLabel*>(form->Controls[i]) != nullptr;
  }
  EXPECT_EQ(images, 29);
  EXPECT_EQ(labels, 57);
  EXPECT_EQ(Named("Panel1"), form->toolbar);
  EXPECT_EQ(form->toolbar->ControlCount, 6);

  std::set<String> expected{"Panel1"};
  for (int i = 2; i <= 30; ++i) expected.insert("Image" + IntToStr(i));
  for (int i = 1; i <= 38; ++i) expected.insert("Label" + IntToStr(i));
  for (int i = 77; i <= 95; ++i) expected.insert("Label" + IntToStr(i));
  std::set<String> names;
  for (const auto& [name, control] : by_name) names.insert(name);
  EXPECT_EQ(names, expected) << "87 different names, each the designed one";
  EXPECT_TRUE(errors.empty());
}

TEST_F(CentreGrid, TheControlsStandInStoredOrderEachInItsTableSlot) {
  // Creation order decides stacking: the strip, then step by step from the
  // centre outwards the marks (left, right), the bracket and the labels row by
  // row (left, right), then the toolbar.
  struct Expected {
    const char* name;
    const TControl* slot;
  };
  std::vector<Expected> order{{"Image2", form->strip}};
  for (int n = 0; n <= 9; ++n) {
    const StepNames& d = kNames[n];
    // Step 0 adds 4 controls, one mark and three labels, and each later step 9: two marks, a
    // bracket and six labels. With strip and toolbar that is 4 + 81 + 2 = 87.
    for (int side = 0; side < Sides(n); ++side) order.push_back({d.marks[side], form->marks[n][side]});
    if (n > 0) order.push_back({d.bracket, form->brackets[n]});
    for (int row = 0; row < 3; ++row)
      for (int side = 0; side < Sides(n); ++side) order.push_back({d.labels[row][side], form->labels[n][row][side]});
  }
  order.push_back({"Panel1", form->toolbar});
  ASSERT_EQ(form->ControlCount, static_cast<int>(order.size()));
  for (int i = 0; i < form->ControlCount; ++i) {
    EXPECT_EQ(form->Controls[i]->Name, order[i].name) << "control " << i;
    EXPECT_EQ(form->Controls[i], order[i].slot) << order[i].name << " is not in its slot";
  }
  // The centre column has one mark, no bracket and no right-hand labels.
  EXPECT_EQ(form->marks[0][kRight], nullptr);
  EXPECT_EQ(form->brackets[0], nullptr);
  for (const auto& row : form->labels[0]) EXPECT_EQ(row[kRight], nullptr);
}

TEST_F(CentreGrid, EveryStepStandsWhereTheRulePutsIt) {
  for (int n = 0; n <= 9; ++n) {
    SCOPED_TRACE("step " + IntToStr(n));
    const StepNames& d = kNames[n];
    // A side mark ends on the row above its bracket: step 1 is 474 high and fills rows 0 to 473,
    // and its bracket lies in row 474. The centre mark has no bracket to meet and is shorter.
    const int mark_height = n == 0 ? 465 : 471 + 3 * n;
    for (int side = 0; side < Sides(n); ++side) {
      auto* mark = dynamic_cast<TImage*>(Named(d.marks[side]));
      ASSERT_NE(mark, nullptr) << d.marks[side];
      EXPECT_EQ(mark->BoundsRect, (TRect{Column(n, side), 0, Column(n, side) + 1, mark_height})) << mark->Name;
      EXPECT_EQ(mark->Picture->Width(), 1);
      EXPECT_EQ(mark->Picture->Height(), 507);
      for (int row = 0; row < 3; ++row) {
        auto* label = dynamic_cast<TLabel*>(Named(d.labels[row][side]));
        ASSERT_NE(label, nullptr) << d.labels[row][side];
        EXPECT_EQ(label->Caption, n == 0 ? "C" : IntToStr(n));
        // The rule starts a label 2 pixels left of its mark. For step 9 that gives 3 - 2 = 1, but
        // the top row's left 9 stands at 2.
        const int left = label == form->labels[9][0][kLeft] ? 2 : Column(n, side) - 2;
        const int width = n == 0 ? 5 : 4;  // the caption's extent in the label face
        EXPECT_EQ(label->BoundsRect, (TRect{left, kRows[row], left + width, kRows[row] + 8})) << label->Name;
        EXPECT_GT(Index(label), Index(mark)) << label->Name << " is drawn over its mark";
      }
    }
    if (n == 0) continue;
    auto* bracket = dynamic_cast<TImage*>(Named(d.bracket));
    ASSERT_NE(bracket, nullptr) << d.bracket;
    // For step 9 this is (3, 498, 724, 499): 721 pixels wide, from the left mark's column to the
    // right mark's, both included.
    EXPECT_EQ(bracket->BoundsRect, (TRect{363 - 40 * n, 471 + 3 * n, 364 + 40 * n, 472 + 3 * n}));
    EXPECT_EQ(bracket->Width, 80 * n + 1);
    EXPECT_EQ(bracket->Picture->Width(), 792);
    EXPECT_EQ(bracket->Picture->Height(), 1);
  }
  EXPECT_EQ(form->strip->BoundsRect, (TRect{3, 500, 724, 521}));
  EXPECT_EQ(form->toolbar->BoundsRect, (TRect{298, 502, 431, 519}));
}

TEST_F(CentreGrid, TheOneExceptionIsTheTopRowsLeftNine) {
  // The outermost left mark runs through its second pixel column, not its third.
  const TLabel* top_left_nine = form->labels[9][0][kLeft];
  EXPECT_EQ(top_left_nine->Left, 2);
  EXPECT_EQ(top_left_nine->Left + top_left_nine->Width - 1, 5);
  EXPECT_EQ(form->marks[9][kLeft]->Left - top_left_nine->Left, 1);
  for (TLabel* nine : {form->labels[9][1][kLeft], form->labels[9][2][kLeft]}) {
    EXPECT_EQ(nine->Left, 1) << nine->Name;
    EXPECT_EQ(nine->Left + nine->Width - 1, 4) << nine->Name;
  }
  int off_rule = 0;
  for (const StepNames& d : kNames)
    for (const auto& row : d.labels)
      for (const char* name : row)
        if (name != nullptr) {
          const TControl* label = Named(name);
          const int n = static_cast<int>(&d - kNames);
          const int column = std::strcmp(name, row[0]) == 0 ? Column(n, 0) : Column(n, 1);
          off_rule += label->Left != column - 2;
        }
  EXPECT_EQ(off_rule, 1);
}

TEST_F(CentreGrid, NothingOverlapsButEachLabelOverItsOwnMark) {
  // Each label crosses exactly one mark, its column's; no other two of the
  // images and labels share a pixel; the toolbar lies inside the strip.
  std::map<const TControl*, const TControl*> own_mark;
  // Three labels for each of 19 mark columns make 57 keys; fewer would mean that two names led to
  // the same control.
  for (int n = 0; n <= 9; ++n)
    for (int side = 0; side < Sides(n); ++side)
      for (const auto& row : kNames[n].labels) own_mark[Named(row[side])] = Named(kNames[n].marks[side]);
  ASSERT_EQ(own_mark.size(), 57u);

  int label_over_mark = 0;
  for (int i = 0; i < form->ControlCount; ++i)
    for (int j = i + 1; j < form->ControlCount; ++j) {
      // With j above i each pair is met once and b is the later, upper control. That is why only b
      // is tried as the label.
      const TControl* a = form->Controls[i];
      const TControl* b = form->Controls[j];
      if (!Overlap(a->BoundsRect, b->BoundsRect)) continue;
      if (b == form->toolbar && a == form->strip) continue;
      // count comes first, since own_mark[b] alone would insert an entry for a control that is no
      // label.
      const bool allowed = own_mark.count(b) != 0 && own_mark[b] == a;  // the later one is the label
      EXPECT_TRUE(allowed) << a->Name << " and " << b->Name << " overlap";
      label_over_mark += allowed;
    }
  EXPECT_EQ(label_over_mark, 57);
  const TRect strip = form->strip->BoundsRect, panel = form->toolbar->BoundsRect;
  EXPECT_TRUE(panel.Left >= strip.Left && panel.Right <= strip.Right && panel.Top >= strip.Top &&
              panel.Bottom <= strip.Bottom);
}

TEST_F(CentreGrid, TheShapeIsTheUnionOfTheRulesRectanglesAndNoMore) {
  const Pixels shape = Shape();
  EXPECT_EQ(shape, PixelsOf(ChildRects()));
  // 19 marks, 9 brackets, 57 label boxes less the 453 mark pixels under them,
  // and the strip.
  EXPECT_EQ(shape.size(), 9213u + 3609u + (18u * 32u + 40u) * 3u - 453u + 721u * 21u);
  for (int y = 0; y < 521; ++y)
    for (const int x : {0, 725, 726}) EXPECT_EQ(shape.count({x, y}), 0u) << x << "," << y;
  // Row 499 parts the last bracket, in row 498, from the strip, which starts at 500.
  for (int x = 0; x < 727; ++x) EXPECT_EQ(shape.count({x, 499}), 0u) << x << ",499";
  // The outermost label boxes reach columns 1 and 724, the strip row 520.
  EXPECT_EQ(shape.count({1, 238}), 1u);
  EXPECT_EQ(shape.count({1, 16}), 0u) << "Label18 starts at column 2";
  EXPECT_EQ(shape.count({5, 16}), 1u);
  EXPECT_EQ(shape.count({724, 460}), 1u);
  EXPECT_EQ(shape.count({723, 520}), 1u);
  EXPECT_EQ(LiveRegionCount(), 0) << "every temporary region was released";
}

TEST_F(CentreGrid, PaintsEachLineInItsStepsColourAndEachLabelOverIt) {
  const QImage image = Painted();
  // Mark pixels under a label box are skipped below, as the label hides them there.
  const Pixels labels = [&] {
    std::vector<TRect> boxes;
    for (int i = 0; i < form->ControlCount; ++i)
      if (dynamic_cast<TLabel*>(form->Controls[i])) boxes.push_back(form->Controls[i]->BoundsRect);
    return PixelsOf(boxes);
  }();
  auto rgb = [&](int x, int y) { return image.pixel(x, y) & 0xFFFFFFu; };
  for (int n = 0; n <= 9; ++n) {
    SCOPED_TRACE("step " + IntToStr(n));
    const std::uint32_t line = LineColour(n);
    const int foot = n == 0 ? 464 : 470 + 3 * n;  // a mark's last row
    for (int side = 0; side < Sides(n); ++side) {
      const int x = Column(n, side);
      int wrong = 0;
      for (int y = 0; y <= foot; ++y) wrong += !labels.count({x, y}) && rgb(x, y) != line;
      EXPECT_EQ(wrong, 0) << "mark at column " << x;
    }
    if (n > 0) {
      for (int x = Column(n, 0); x <= Column(n, 1); ++x) ASSERT_EQ(rgb(x, 471 + 3 * n), line) << x;
    }
  }
  // The bottom C's box ends at row 467 and the first bracket lies in row 474, so these rows show
  // the ground.
  for (int y = 468; y < 474; ++y) EXPECT_EQ(image.pixel(363, y), kGround) << "no bracket touches the centre mark";
  // One unbroken black U for step 1; the red centre mark shows down to row 459.
  for (const auto& [x, y] : {std::pair{323, 473}, {323, 474}, {403, 474}, {403, 473}}) EXPECT_EQ(rgb(x, y), 0u);
  EXPECT_EQ(rgb(363, 459), 0xFF0000u);
  EXPECT_EQ(rgb(363, 460), 0xFFFF00u) << "the bottom C hides the mark's last rows";
  // The centre mark's rows 460 to 464 are under the C's box, and 465 to 467 are past the mark's
  // end.
  for (int y = 460; y < 468; ++y) EXPECT_NE(rgb(363, y), 0xFF0000u) << y;
  // The strip shows its picture whole (the toolbar is a window of its own).
  const art::Picture strip = art::CentreStrip();
  int wrong = 0;
  for (int y = 0; y < 21; ++y)
    for (int x = 0; x < 721; ++x) {
      const art::Rgb c = strip.at(x, y);
      wrong += rgb(3 + x, 500 + y) != (std::uint32_t{c.r} << 16 | c.g << 8 | c.b);
    }
  EXPECT_EQ(wrong, 0);
  // Nothing outside the controls is painted.
  const Pixels shape = PixelsOf(ChildRects());
  int stray = 0;
  for (int y = 0; y < 521; ++y)
    for (int x = 0; x < 727; ++x) stray += !shape.count({x, y}) && image.pixel(x, y) != kGround;
  EXPECT_EQ(stray, 0);
}

// A desktop whose text colour is none of the template's own, so that a black
// caption shows apart from one in the desktop's text colour.
class DesktopTextColour {
 public:
  explicit DesktopTextColour(QRgb text) : before_(QApplication::palette()) {
    QPalette palette = before_;
    palette.setColor(QPalette::Text, QColor(text));
    QApplication::setPalette(palette);
  }
  // Runs even when a failed ASSERT leaves the test early, so later tests see the palette as it
  // was.
  ~DesktopTextColour() { QApplication::setPalette(before_); }

 private:
  const QPalette before_;
};

TEST_F(CentreGrid, LabelsShowTheirCaptionsCrispInTheLabelFaceAndTheirColours) {
  const DesktopTextColour desktop(0x204060);
  // Makes sure the palette change reached clWindowText; if it had not, the expected colours below
  // might not tell black from the desktop's colour.
  ASSERT_EQ(ColorToRGB(clWindowText), 0x204060u);
  const QImage image = Painted();
  std::map<char, const art::Glyph*> glyphs;
  for (const art::Glyph& g : art::LabelGlyphs()) glyphs[g.character] = &g;
  for (int n = 0; n <= 9; ++n)
    for (const auto& row : kNames[n].labels)
      for (const char* name : row) {
        if (name == nullptr) continue;
        const auto* label = static_cast<const TLabel*>(Named(name));
        SCOPED_TRACE(label->Name);
        const art::Glyph& g = *glyphs.at(String(label->Caption)[0]);
        // Glyphs stand on a common baseline: one with fewer rows starts lower, so that its last
        // row is the one just above kLabelFaceAscent.
        const int glyph_top = art::kLabelFaceAscent - static_cast<int>(g.rows.size());
        int wrong = 0;
        for (int y = 0; y < label->Height; ++y)
          for (int x = 0; x < label->Width; ++x) {
            const int gx = x - g.left, gy = y - glyph_top;
            const bool ink = gy >= 0 && gy < static_cast<int>(g.rows.size()) && gx >= 0 &&
                             gx < static_cast<int>(std::strlen(g.rows[gy])) && g.rows[gy][gx] == '#';
            const std::uint32_t expected = Colour(ink ? LabelColoursOf(n).text : LabelColoursOf(n).box);
            wrong += (image.pixel(label->Left + x, label->Top + y) & 0xFFFFFFu) != expected;
          }
        EXPECT_EQ(wrong, 0) << "box or caption pixels off";
      }
}

// --- the toolbar -------------------------------------------------------------

TEST_F(CentreGrid, ToolbarButtonsStandInOneRowInsideTheStrip) {
  // The left and right buttons share columns 15 and 16, where the later one, right, lies on top;
  // hence the check of the order below.
  const struct {
    TBitBtn* button;
    TRect at;  // in toolbar
  } buttons[] = {
      {form->nudge_left, {2, 2, 17, 15}},   {form->nudge_right, {15, 2, 30, 15}},
      {form->nudge_up, {32, 2, 47, 15}},    {form->nudge_down, {49, 2, 64, 15}},
      {form->stay_on_top, {86, 2, 98, 15}}, {form->close_button, {115, 2, 130, 15}},
  };
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(buttons[i].button->Parent, form->toolbar);
    EXPECT_EQ(form->toolbar->Controls[i], buttons[i].button) << "later buttons lie above earlier ones";
    EXPECT_EQ(buttons[i].button->BoundsRect, buttons[i].at) << buttons[i].button->Name;
    EXPECT_EQ(buttons[i].button->NumGlyphs, 2);
    EXPECT_EQ(buttons[i].button->Glyph->Width(), 32);
  }
  EXPECT_EQ(TBitBtn::GlyphOffset(12, 13), (TPoint{-1, -1})) << "the stay-on-top picture in its narrower face";
}

TEST_F(CentreGrid, NudgesMoveTheWindowOnePixelAndLeaveThePointerAlone) {
  form->Show();
  form->Left = 300;
  form->Top = 200;
  const struct {
    void (CentreGridWindow::*click)(TObject*);
    TBitBtn* CentreGridWindow::* button;
    int dx, dy;
  } cases[] = {
      {&CentreGridWindow::NudgeRightClick, &CentreGridWindow::nudge_right, +1, 0},
      {&CentreGridWindow::NudgeLeftClick, &CentreGridWindow::nudge_left, -1, 0},
      {&CentreGridWindow::NudgeUpClick, &CentreGridWindow::nudge_up, 0, -1},
      {&CentreGridWindow::NudgeDownClick, &CentreGridWindow::nudge_down, 0, +1},
  };
  const Pixels shape = Shape();
  for (const auto& c : cases) {
    TBitBtn* button = (*form).*c.button;
    const int left = form->Left, top = form->Top;
    SetCursorPos(317, 713);
    for (int i = 1; i <= 4; ++i) {
      // Focus is given anew before each click, as the handler is expected to take it away every
      // time.
      button->SetFocus();
      ((*form).*c.click)(button);
      EXPECT_FALSE(button->Focused) << button->Name;
      EXPECT_TRUE(button->Enabled);
    }
    EXPECT_EQ(form->Left, left + 4 * c.dx) << button->Name;
    EXPECT_EQ(form->Top, top + 4 * c.dy) << button->Name;
    TPoint at;
    GetCursorPos(at);
    EXPECT_EQ(at, (TPoint{317, 713})) << button->Name;
  }
  EXPECT_EQ(Shape(), shape) << "the shape is held in window coordinates";
  // Three steps from 1 end at -2, past the screen's left edge.
  form->Left = 1;
  for (int i = 0; i < 3; ++i) form->NudgeLeftClick(form->nudge_left);
  EXPECT_EQ(form->Left, -2) << "no bound";
}

TEST_F(CentreGrid, StayOnTopGoesAboveAndBackKeepingPlaceAndShape) {
  form->Show();
  const int left = form->Left, top = form->Top;
  const Pixels shape = Shape();
  // The form starts as fsNormal, so the three clicks take it above, back and above again. The last
  // one shows that going back leaves the window able to go above once more.
  for (const bool on_top : {true, false, true}) {
    form->stay_on_top->SetFocus();
    form->StayOnTopClick(form->stay_on_top);
    EXPECT_EQ(form->TopMost, on_top);
    EXPECT_EQ(form->FormStyle, on_top ? fsStayOnTop : fsNormal);
    EXPECT_EQ(form->Left, left);
    EXPECT_EQ(form->Top, top);
    EXPECT_EQ(Shape(), shape);
    EXPECT_FALSE(form->stay_on_top->Focused);
  }
  EXPECT_EQ(LiveRegionCount(), 0);
}

TEST_F(CentreGrid, APressOnItsOwnSurfaceDragsAndCloseHidesTheWindow) {
  TWMNCHitTest message;
  // With the form at (40, 10) this screen position is window pixel (363, 90), on the centre mark.
  // HTCAPTION makes the system treat a press there as one on a title bar, which drags the window.
  message.Pos = {403, 100};
  form->WMNCHitTest(message);
  EXPECT_EQ(message.Result, HTCAPTION);
  form->Show();
  // Without this, the last check would also pass for a window that never showed.
  ASSERT_TRUE(form->Showing);
  form->CloseClick(form->close_button);
  EXPECT_FALSE(form->Showing);
}

}  // namespace
