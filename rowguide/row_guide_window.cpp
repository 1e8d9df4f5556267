/*
 * Builds the row guide's controls at fixed pixel places and ties their events to handlers, many of
 * them inherited from ExtentGuideWindow. After the constructor the work is driven by events:
 * activation and the stay-on-top button both end in ThinScrollBar, which puts the bar at its
 * narrow place and has the window's region cut again. The starting height of 214 is shared by the
 * window, the strip, the bar and the far edge line, so these must change together.
 */
#include "rowguide/row_guide_window.h"

#include "art/buttons.h"
#include "art/stripes.h"
#include "shell/bitmap.h"

// The layout table stays as laid out: one control a row, in columns.
// clang-format off
namespace {

const TFont kLabelFont{"Arial", -11, clWindowText};
const TFont kDropDownFont{"Times New Roman", -11, clWindowText};

// One flat line, a pixel high, starting at x = 41 where the strip ends. 41 + 478 = 519 lies past
// the client width of 512, so the line reaches the right edge and is cut there.
TPanel::Props GuideLine(TWinControl* parent, const char* name, int top) {
  return {.Name = name, .Parent = parent, .Left = 41, .Top = top, .Width = 478, .Height = 1,
          .Color = clBlue, .BevelOuter = bvNone};
}

}  // namespace

RowGuideWindow::RowGuideWindow()
    : ExtentGuideWindow({.Left = 73, .Top = 171,  // not used: the window opens centred
                        .ClientWidth = 512, .ClientHeight = 214,
                        .Position = poDesktopCenter},
                       Axis::Vertical, 214) {
  // Name         Kind          Parent, Left, Top, Width, Height, look and settings, event
  strip        = new TImage({.Name = "Image25", .Parent = this, .Left = 0, .Top = 0, .Width = 41, .Height = 214,
                             .Picture = ToBitmap(art::RowStripe())});
  // Must be created before the label and the buttons below, which take `toolbar` as their Parent.
  toolbar      = new TPanel({.Name = "Panel1", .Parent = this, .Left = 15, .Top = 45, .Width = 24, .Height = 116,
                             .Color = clBtnFace, .BevelOuter = bvRaised});
  // Sits between the down arrow, which ends at 51 + 13 = 64, and the stay-on-top button at 84.
  extent_label = new TLabel({.Name = "Label1", .Parent = toolbar, .Left = 2, .Top = 66, .Width = 20, .Height = 14,
                             .Color = clYellow, .Transparent = false, .Font = kLabelFont,
                             .AutoSize = true, .MinWidth = 20, .Caption = "", .AccessibleName = "Height in pixels"});
  nudge_left   = new TBitBtn({.Name = "BitBtn1", .Parent = toolbar, .Left = 4, .Top = 4, .Width = 15, .Height = 12,
                              .Glyph = ToBitmap(art::LeftArrowButton()), .NumGlyphs = 2,
                              .OnClick = Handler(&RowGuideWindow::NudgeLeftClick), .AccessibleName = kMoveLeftName});
  nudge_right  = new TBitBtn({.Name = "BitBtn2", .Parent = toolbar, .Left = 4, .Top = 20, .Width = 15, .Height = 13,
                              .Glyph = ToBitmap(art::RightArrowButton()), .NumGlyphs = 2,
                              .OnClick = Handler(&RowGuideWindow::NudgeRightClick), .AccessibleName = kMoveRightName});
  nudge_up     = new TBitBtn({.Name = "BitBtn3", .Parent = toolbar, .Left = 4, .Top = 36, .Width = 15, .Height = 13,
                              .Glyph = ToBitmap(art::UpArrowButton()), .NumGlyphs = 2,
                              .OnClick = Handler(&RowGuideWindow::NudgeUpClick), .AccessibleName = kMoveUpName});
  nudge_down   = new TBitBtn({.Name = "BitBtn4", .Parent = toolbar, .Left = 4, .Top = 51, .Width = 15, .Height = 13,
                              .Glyph = ToBitmap(art::DownArrowButton()), .NumGlyphs = 2,
                              .OnClick = Handler(&RowGuideWindow::NudgeDownClick), .AccessibleName = kMoveDownName});
  // Named through RowGuideWindow so that a click reaches this class's StayOnTopClick; the
  // inherited handler alone would skip ThinScrollBar.
  stay_on_top  = new TBitBtn({.Name = "BitBtn6", .Parent = toolbar, .Left = 4, .Top = 84, .Width = 15, .Height = 13,
                              .Glyph = ToBitmap(art::StayOnTopButton()), .NumGlyphs = 2,
                              .OnClick = Handler(&RowGuideWindow::StayOnTopClick), .AccessibleName = kStayOnTopName});
  close_button = new TBitBtn({.Name = "BitBtn7", .Parent = toolbar, .Left = 4, .Top = 100, .Width = 15, .Height = 13,
                              .Glyph = ToBitmap(art::CloseButton()), .NumGlyphs = 2,
                              .OnClick = Handler(&RowGuideWindow::CloseClick), .AccessibleName = kCloseName});
  // Created wide, from x = -4 to 12, and narrowed later by ThinScrollBar. It ends at y = 46 + 164
  // = 210, inside the smallest window height.
  extent_bar   = new TScrollBar({.Name = "ScrollBar1", .Parent = this, .Left = -4, .Top = 46, .Width = 16,
                                 .Height = 164,
                                 .Kind = sbVertical, .Min = 214, .Max = 768, .Position = 214,
                                 .PageSize = 0, .SmallChange = 1, .LargeChange = 1,
                                 .OnChange = Handler(&RowGuideWindow::ExtentBarChange), .AccessibleName = "Height"});
  // The box can be typed in, so OnChange may meet text that is none of the items; the starting
  // text "row" is no number either.
  division_box = new TComboBox({.Name = "ComboBox1", .Parent = this, .Left = 1, .Top = 12, .Width = 39, .Height = 22,
                                .Style = csDropDown, .Color = clWindow, .Font = kDropDownFont,
                                .Items = {"2", "3", "4", "5", "6", "7", "8", "9"}, .Text = "row",
                                .ItemHeight = 14, .DropDownCount = 8, .Sorted = false,
                                .OnChange = Handler(&RowGuideWindow::DivisionBoxChange), .AccessibleName = "Rows"});
  // The chips stand side by side below the toolbar, which ends at 45 + 116 = 161: blue covers x =
  // 18 to 27, red 28 to 37.
  red_chip     = new TPanel({.Name = "Panel2", .Parent = this, .Left = 28, .Top = 164, .Width = 9, .Height = 9,
                             .Color = clRed, .BevelOuter = bvRaised, .OnClick = Handler(&RowGuideWindow::RedChipClick),
                             .AccessibleName = kRedChipName});
  blue_chip    = new TPanel({.Name = "Panel3", .Parent = this, .Left = 18, .Top = 164, .Width = 9, .Height = 9,
                             .Color = clBlue, .BevelOuter = bvRaised,
                             .OnClick = Handler(&RowGuideWindow::BlueChipClick), .AccessibleName = kBlueChipName});
  near_edge    = new TPanel(GuideLine(this, "Panel4", 0));    // the near edge line
  far_edge     = new TPanel(GuideLine(this, "Panel5", 213));  // the far edge line, at P - 1
  // Nine rows, the largest choice, need 9 - 1 = 8 dividers. At top 0 they coincide with the near
  // edge line, so none stands out until it is moved.
  dividers[0]  = new TPanel(GuideLine(this, "Panel6", 0));    // dividers 1 to 8, parked on the near edge line
  dividers[1]  = new TPanel(GuideLine(this, "Panel7", 0));
  dividers[2]  = new TPanel(GuideLine(this, "Panel8", 0));
  dividers[3]  = new TPanel(GuideLine(this, "Panel9", 0));
  dividers[4]  = new TPanel(GuideLine(this, "Panel10", 0));
  dividers[5]  = new TPanel(GuideLine(this, "Panel11", 0));
  dividers[6]  = new TPanel(GuideLine(this, "Panel12", 0));
  dividers[7]  = new TPanel(GuideLine(this, "Panel13", 0));

  OnCreate = Handler(&RowGuideWindow::FormCreate);
  OnActivate = Handler(&RowGuideWindow::FormActivate);
}
// clang-format on

void RowGuideWindow::FormActivate(TObject*) { ThinScrollBar(); }

// The re-cut finds the same region (the strip lies under the bar), but every
// resize of a control ends with it.
void RowGuideWindow::ThinScrollBar() {
  // The bar's right edge stays put: -4 + 16 = 12 before, 3 + 9 = 12 after, three pixels short of
  // the toolbar. Both values are absolute, so a repeated call gives the same bar.
  extent_bar->Width = 9;
  extent_bar->Left = 3;
  Recut();
}

void RowGuideWindow::StayOnTopClick(TObject* Sender) {
  OverlayWindow::StayOnTopClick(Sender);
  // Runs after the toggle, so the bar ends up thin whatever the toggle did to its size or place.
  ThinScrollBar();  // as on the first activation
}
