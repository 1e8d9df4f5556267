#include "centregrid/centre_grid_window.h"

#include <iterator>

#include "art/buttons.h"
#include "art/centregrid.h"
#include "art/label_face.h"
#include "shell/bitmap.h"

// The layout table stays as laid out: one control a row, in columns.
// clang-format off
namespace {

// A control of the template: its name and the field that holds it.
template <class T>
struct Field {
  const char* name = nullptr;
  T* CentreGridWindow::*member = nullptr;
};
#define FIELD(control) Field{#control, &CentreGridWindow::control}

// Step n of the template stands on the columns 40 n either side of the centre
// column (step 0 on the centre column alone). Each column carries a mark and a
// label in each row; the bracket joins the feet of the step's two marks.
constexpr int kCentreColumn = 363;
constexpr int kColumnSpacing = 40;
constexpr int kLabelRows[] = {16, 238, 460};

struct Step {
  Field<TImage> marks[2];  // left, right
  Field<TImage> bracket;
  art::Rgb line;
  TColor label, text;
  Field<TLabel> labels[3][2];  // in the rows at 16, 238 and 460; left, right
};

const Step kSteps[] = {
    // marks (left, right)              bracket          line colour    label colour, text colour
    //   labels in the rows at 16, 238 and 460 (left, right)
    {{FIELD(Image9)},                   {},              art::kRed,     clYellow,  clWindowText,
     {{FIELD(Label29)},                 {FIELD(Label81)},                 {FIELD(Label5)}}},
    {{FIELD(Image4),  FIELD(Image5)},   FIELD(Image3),   art::kBlack,   clYellow,  clWindowText,
     {{FIELD(Label28), FIELD(Label30)}, {FIELD(Label77), FIELD(Label78)}, {FIELD(Label1),  FIELD(Label2)}}},
    {{FIELD(Image7),  FIELD(Image8)},   FIELD(Image6),   art::kYellow,  clYellow,  clWindowText,
     {{FIELD(Label27), FIELD(Label31)}, {FIELD(Label79), FIELD(Label80)}, {FIELD(Label3),  FIELD(Label4)}}},
    {{FIELD(Image18), FIELD(Image12)},  FIELD(Image22),  art::kBlack,   clLime,    clWindowText,
     {{FIELD(Label26), FIELD(Label32)}, {FIELD(Label90), FIELD(Label84)}, {FIELD(Label14), FIELD(Label8)}}},
    {{FIELD(Image16), FIELD(Image10)},  FIELD(Image25),  art::kAqua,    clYellow,  clWindowText,
     {{FIELD(Label25), FIELD(Label33)}, {FIELD(Label88), FIELD(Label82)}, {FIELD(Label12), FIELD(Label6)}}},
    {{FIELD(Image19), FIELD(Image14)},  FIELD(Image26),  art::kBlack,   clFuchsia, clWindowText,
     {{FIELD(Label24), FIELD(Label34)}, {FIELD(Label91), FIELD(Label86)}, {FIELD(Label15), FIELD(Label10)}}},
    {{FIELD(Image15), FIELD(Image11)},  FIELD(Image27),  {255, 0, 128}, clYellow,  clWindowText,
     {{FIELD(Label23), FIELD(Label35)}, {FIELD(Label87), FIELD(Label83)}, {FIELD(Label11), FIELD(Label7)}}},
    {{FIELD(Image17), FIELD(Image13)},  FIELD(Image28),  art::kBlack,   clWhite,   clBlack,
     {{FIELD(Label22), FIELD(Label36)}, {FIELD(Label89), FIELD(Label85)}, {FIELD(Label13), FIELD(Label9)}}},
    {{FIELD(Image24), FIELD(Image23)},  FIELD(Image29),  art::kAzure,   clYellow,  clWindowText,
     {{FIELD(Label21), FIELD(Label37)}, {FIELD(Label93), FIELD(Label95)}, {FIELD(Label20), FIELD(Label19)}}},
    {{FIELD(Image20), FIELD(Image21)},  FIELD(Image30),  art::kBlack,   clAqua,    clWindowText,
     {{FIELD(Label18), FIELD(Label38)}, {FIELD(Label92), FIELD(Label94)}, {FIELD(Label16), FIELD(Label17)}}},
};

// The marks of the outer steps end one row above their bracket; the centre
// mark, which no bracket closes, ends higher, under the bottom row's "C".
int MarkHeight(int n) { return n == 0 ? 465 : 471 + 3 * n; }

// A label stands 2 left of its column, so the mark runs through its third
// pixel column.
int LabelLeft(const Field<TLabel>& label, int column) {
  if (label.member == &CentreGridWindow::Label18) return 2;  // the one exception: one right of the rule
  return column - 2;
}

}  // namespace

CentreGridWindow::CentreGridWindow()
    : OverlayWindow({.Left = 40, .Top = 10,  // opened here, as designed
                    .ClientWidth = 727, .ClientHeight = 521,
                    .Position = poDesigned},
                   {.nudge_moves_cursor = false}) {  // a nudge leaves the pointer where it is
  // The labels size themselves to their captions in our own face, loaded once.
  [[maybe_unused]] static const int label_faces = AddFontMemResource(art::LabelFaceBdf());

  Image2 = new TImage({.Name = "Image2", .Parent = this, .Left = 3, .Top = 500, .Width = 721, .Height = 21,
                       .Picture = ToBitmap(art::CentreStrip())});

  for (int n = 0; n < static_cast<int>(std::size(kSteps)); ++n) {
    const Step& step = kSteps[n];
    const int columns[] = {kCentreColumn - kColumnSpacing * n, kCentreColumn + kColumnSpacing * n};
    const int sides = n == 0 ? 1 : 2;
    const TBitmap mark = ToBitmap(art::MarkPicture(step.line));
    for (int side = 0; side < sides; ++side)
      this->*step.marks[side].member =
          new TImage({.Name = step.marks[side].name, .Parent = this, .Left = columns[side], .Top = 0, .Width = 1,
                      .Height = MarkHeight(n), .Picture = mark});
    if (n > 0)  // from the left mark to the right one, in the row below their feet
      this->*step.bracket.member =
          new TImage({.Name = step.bracket.name, .Parent = this, .Left = columns[0], .Top = MarkHeight(n),
                      .Width = columns[1] - columns[0] + 1, .Height = 1,
                      .Picture = ToBitmap(art::BracketPicture(step.line))});
    const String caption = n == 0 ? "C" : IntToStr(n);
    for (int row = 0; row < 3; ++row)
      for (int side = 0; side < sides; ++side) {
        const Field<TLabel>& label = step.labels[row][side];
        this->*label.member =
            new TLabel({.Name = label.name, .Parent = this, .Left = LabelLeft(label, columns[side]),
                        .Top = kLabelRows[row], .Color = step.label, .Transparent = false,
                        .Font = {art::kLabelFaceFamily, -art::kLabelFaceHeight, step.text}, .AutoSize = true,
                        .Caption = caption});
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
