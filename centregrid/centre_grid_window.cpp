#include "centregrid/centre_grid_window.h"

#include "art/buttons.h"
#include "art/centregrid.h"
#include "art/label_face.h"
#include "shell/bitmap.h"

namespace {

using enum CentreGridWindow::Side;

// Step n stands on the columns 40 n either side of the centre column. Each
// column carries a mark and a label in each row; the bracket joins the feet of
// the step's two marks.
constexpr int kCentreColumn = 363;
constexpr int kColumnSpacing = 40;
constexpr int kLabelRows[CentreGridWindow::kLabelRowCount] = {16, 238, 460};
enum LabelRow { kTop, kMiddle, kBottom };

int Column(int step, int side) { return kCentreColumn + (side == kLeft ? -1 : 1) * kColumnSpacing * step; }

// The marks of the outer steps end one row above their bracket; the centre
// mark, which no bracket closes, ends higher, under the bottom row's "C".
int MarkHeight(int step) { return step == 0 ? 465 : 471 + 3 * step; }

// The tables stay as laid out: one step or control a row, in columns.
// clang-format off

// A step's marks and bracket share one colour, its labels another.
struct StepLook {
  art::Rgb line;
  TColor label, text;
};
const StepLook kStepLooks[CentreGridWindow::kStepCount] = {
    // line colour    label colour, text colour
    {art::kRed,     clYellow,  clWindowText},  // the centre
    {art::kBlack,   clYellow,  clWindowText},
    {art::kYellow,  clYellow,  clWindowText},
    {art::kBlack,   clLime,    clWindowText},
    {art::kAqua,    clYellow,  clWindowText},
    {art::kBlack,   clFuchsia, clWindowText},
    {{255, 0, 128}, clYellow,  clWindowText},
    {art::kBlack,   clWhite,   clBlack},
    {art::kAzure,   clYellow,  clWindowText},
    {art::kBlack,   clAqua,    clWindowText},
};

enum Part { kMark, kBracket, kLabel };
struct LayoutRow {
  const char* name;
  Part part;
  int step;
  int side = kLeft;  // a bracket spans both sides
  int row = kTop;    // a label's
  int off_rule = 0;  // pixels right of where the rule puts a label
};

// The step controls in stored order, step by step from the centre outwards:
// the marks, the bracket, then the labels row by row.
const LayoutRow kLayout[] = {
    // name     part      step side    row
    {"Image9",  kMark,    0,  kLeft},
    {"Label29", kLabel,   0,  kLeft,  kTop},
    {"Label81", kLabel,   0,  kLeft,  kMiddle},
    {"Label5",  kLabel,   0,  kLeft,  kBottom},
    {"Image4",  kMark,    1,  kLeft},
    {"Image5",  kMark,    1,  kRight},
    {"Image3",  kBracket, 1},
    {"Label28", kLabel,   1,  kLeft,  kTop},
    {"Label30", kLabel,   1,  kRight, kTop},
    {"Label77", kLabel,   1,  kLeft,  kMiddle},
    {"Label78", kLabel,   1,  kRight, kMiddle},
    {"Label1",  kLabel,   1,  kLeft,  kBottom},
    {"Label2",  kLabel,   1,  kRight, kBottom},
    {"Image7",  kMark,    2,  kLeft},
    {"Image8",  kMark,    2,  kRight},
    {"Image6",  kBracket, 2},
    {"Label27", kLabel,   2,  kLeft,  kTop},
    {"Label31", kLabel,   2,  kRight, kTop},
    {"Label79", kLabel,   2,  kLeft,  kMiddle},
    {"Label80", kLabel,   2,  kRight, kMiddle},
    {"Label3",  kLabel,   2,  kLeft,  kBottom},
    {"Label4",  kLabel,   2,  kRight, kBottom},
    {"Image18", kMark,    3,  kLeft},
    {"Image12", kMark,    3,  kRight},
    {"Image22", kBracket, 3},
    {"Label26", kLabel,   3,  kLeft,  kTop},
    {"Label32", kLabel,   3,  kRight, kTop},
    {"Label90", kLabel,   3,  kLeft,  kMiddle},
    {"Label84", kLabel,   3,  kRight, kMiddle},
    {"Label14", kLabel,   3,  kLeft,  kBottom},
    {"Label8",  kLabel,   3,  kRight, kBottom},
    {"Image16", kMark,    4,  kLeft},
    {"Image10", kMark,    4,  kRight},
    {"Image25", kBracket, 4},
    {"Label25", kLabel,   4,  kLeft,  kTop},
    {"Label33", kLabel,   4,  kRight, kTop},
    {"Label88", kLabel,   4,  kLeft,  kMiddle},
    {"Label82", kLabel,   4,  kRight, kMiddle},
    {"Label12", kLabel,   4,  kLeft,  kBottom},
    {"Label6",  kLabel,   4,  kRight, kBottom},
    {"Image19", kMark,    5,  kLeft},
    {"Image14", kMark,    5,  kRight},
    {"Image26", kBracket, 5},
    {"Label24", kLabel,   5,  kLeft,  kTop},
    {"Label34", kLabel,   5,  kRight, kTop},
    {"Label91", kLabel,   5,  kLeft,  kMiddle},
    {"Label86", kLabel,   5,  kRight, kMiddle},
    {"Label15", kLabel,   5,  kLeft,  kBottom},
    {"Label10", kLabel,   5,  kRight, kBottom},
    {"Image15", kMark,    6,  kLeft},
    {"Image11", kMark,    6,  kRight},
    {"Image27", kBracket, 6},
    {"Label23", kLabel,   6,  kLeft,  kTop},
    {"Label35", kLabel,   6,  kRight, kTop},
    {"Label87", kLabel,   6,  kLeft,  kMiddle},
    {"Label83", kLabel,   6,  kRight, kMiddle},
    {"Label11", kLabel,   6,  kLeft,  kBottom},
    {"Label7",  kLabel,   6,  kRight, kBottom},
    {"Image17", kMark,    7,  kLeft},
    {"Image13", kMark,    7,  kRight},
    {"Image28", kBracket, 7},
    {"Label22", kLabel,   7,  kLeft,  kTop},
    {"Label36", kLabel,   7,  kRight, kTop},
    {"Label89", kLabel,   7,  kLeft,  kMiddle},
    {"Label85", kLabel,   7,  kRight, kMiddle},
    {"Label13", kLabel,   7,  kLeft,  kBottom},
    {"Label9",  kLabel,   7,  kRight, kBottom},
    {"Image24", kMark,    8,  kLeft},
    {"Image23", kMark,    8,  kRight},
    {"Image29", kBracket, 8},
    {"Label21", kLabel,   8,  kLeft,  kTop},
    {"Label37", kLabel,   8,  kRight, kTop},
    {"Label93", kLabel,   8,  kLeft,  kMiddle},
    {"Label95", kLabel,   8,  kRight, kMiddle},
    {"Label20", kLabel,   8,  kLeft,  kBottom},
    {"Label19", kLabel,   8,  kRight, kBottom},
    {"Image20", kMark,    9,  kLeft},
    {"Image21", kMark,    9,  kRight},
    {"Image30", kBracket, 9},
    {"Label18", kLabel,   9,  kLeft,  kTop, +1},  // the one exception: one right of the rule
    {"Label38", kLabel,   9,  kRight, kTop},
    {"Label92", kLabel,   9,  kLeft,  kMiddle},
    {"Label94", kLabel,   9,  kRight, kMiddle},
    {"Label16", kLabel,   9,  kLeft,  kBottom},
    {"Label17", kLabel,   9,  kRight, kBottom},
};
// clang-format on

}  // namespace

// The window, the strip and the toolbar stay laid out as rows of the layout table.
// clang-format off
CentreGridWindow::CentreGridWindow()
    : OverlayWindow({.Left = 40, .Top = 10,  // opened here, as designed
                    .ClientWidth = 727, .ClientHeight = 521,
                    .Position = poDesigned},
                   {.nudge_moves_cursor = false}) {  // a nudge leaves the pointer where it is
  // The labels size themselves to their captions in our own face, loaded once.
  [[maybe_unused]] static const int label_faces = AddFontMemResource(art::LabelFaceBdf());

  strip = new TImage({.Name = "Image2", .Parent = this, .Left = 3, .Top = 500, .Width = 721, .Height = 21,
                      .Picture = ToBitmap(art::CentreStrip())});

  for (const LayoutRow& c : kLayout) {
    const StepLook& look = kStepLooks[c.step];
    const int column = Column(c.step, c.side);
    switch (c.part) {
      case kMark:
        marks[c.step][c.side] =
            new TImage({.Name = c.name, .Parent = this, .Left = column, .Top = 0, .Width = 1,
                        .Height = MarkHeight(c.step), .Picture = ToBitmap(art::MarkPicture(look.line))});
        break;
      case kBracket:  // from the left mark to the right one, in the row below their feet
        brackets[c.step] =
            new TImage({.Name = c.name, .Parent = this, .Left = column, .Top = MarkHeight(c.step),
                        .Width = Column(c.step, kRight) - column + 1, .Height = 1,
                        .Picture = ToBitmap(art::BracketPicture(look.line))});
        break;
      case kLabel:  // 2 left of its column, so that the mark runs through its third pixel column
        labels[c.step][c.row][c.side] =
            new TLabel({.Name = c.name, .Parent = this, .Left = column - 2 + c.off_rule, .Top = kLabelRows[c.row],
                        .Color = look.label, .Transparent = false,
                        .Font = {art::kLabelFaceFamily, -art::kLabelFaceHeight, look.text}, .AutoSize = true,
                        .Caption = c.step == 0 ? String("C") : IntToStr(c.step)});
        break;
    }
  }

  // Name     Kind     Parent, Left, Top, Width, Height, look and settings, event
  toolbar  = new TPanel({.Name = "Panel1", .Parent = this, .Left = 298, .Top = 502, .Width = 133, .Height = 17,
                        .Color = clBtnFace, .BevelOuter = bvRaised});
  nudge_left = new TBitBtn({.Name = "BitBtn1", .Parent = toolbar, .Left = 2, .Top = 2, .Width = 15, .Height = 13,
                         .Glyph = ToBitmap(art::LeftArrowButton()), .NumGlyphs = 2,
                         .OnClick = Handler(&CentreGridWindow::NudgeLeftClick), .AccessibleName = kMoveLeftName});
  nudge_right = new TBitBtn({.Name = "BitBtn2", .Parent = toolbar, .Left = 15, .Top = 2, .Width = 15, .Height = 13,
                         .Glyph = ToBitmap(art::RightArrowButton()), .NumGlyphs = 2,
                         .OnClick = Handler(&CentreGridWindow::NudgeRightClick), .AccessibleName = kMoveRightName});
  nudge_up = new TBitBtn({.Name = "BitBtn3", .Parent = toolbar, .Left = 32, .Top = 2, .Width = 15, .Height = 13,
                         .Glyph = ToBitmap(art::UpArrowButton()), .NumGlyphs = 2,
                         .OnClick = Handler(&CentreGridWindow::NudgeUpClick), .AccessibleName = kMoveUpName});
  nudge_down = new TBitBtn({.Name = "BitBtn4", .Parent = toolbar, .Left = 49, .Top = 2, .Width = 15, .Height = 13,
                         .Glyph = ToBitmap(art::DownArrowButton()), .NumGlyphs = 2,
                         .OnClick = Handler(&CentreGridWindow::NudgeDownClick), .AccessibleName = kMoveDownName});
  stay_on_top = new TBitBtn({.Name = "BitBtn6", .Parent = toolbar, .Left = 86, .Top = 2, .Width = 12, .Height = 13,
                         .Glyph = ToBitmap(art::StayOnTopButton()), .NumGlyphs = 2,
                         .OnClick = Handler(&CentreGridWindow::StayOnTopClick), .AccessibleName = kStayOnTopName});
  close_button = new TBitBtn({.Name = "BitBtn7", .Parent = toolbar, .Left = 115, .Top = 2, .Width = 15, .Height = 13,
                         .Glyph = ToBitmap(art::CloseButton()), .NumGlyphs = 2,
                         .OnClick = Handler(&CentreGridWindow::CloseClick), .AccessibleName = kCloseName});

  OnCreate = Handler(&CentreGridWindow::FormCreate);
}
// clang-format on
