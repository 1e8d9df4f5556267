/*
 * Lays out the column guide's window and connects its controls to their handlers. The class
 * declares nothing but its constructor, so the pointers filled here and the handlers named here
 * are inherited. The base receives the horizontal axis and 213, the figure that is also the scroll
 * bar's minimum and first position. Creation order matters twice: the toolbar has to exist before
 * the controls that name it as parent, and of overlapping siblings the later one lies on top.
 */
#include "colguide/column_guide_window.h"

#include "art/buttons.h"
#include "art/stripes.h"
#include "shell/bitmap.h"

// The layout table stays as laid out: one control a row, in columns.
// clang-format off
namespace {

const TFont kLabelFont{"Arial", -11, clWindowText};
const TFont kDropDownFont{"Times New Roman", -11, clWindowText};

// Every line but the near edge line carries the caption "Panel5": on a line
// one pixel wide only the middle column of the word shows, half-way down.
TPanel::Props GuideLine(TWinControl* parent, const char* name, int left, const char* caption = "Panel5") {
  // Top 2 and height 478 cover rows 2 to 479, so each line's foot meets the strip, which begins at
  // row 480.
  return {.Name = name, .Parent = parent, .Left = left, .Top = 2, .Width = 1, .Height = 478,
          .Color = clBlue, .BevelOuter = bvNone, .Caption = caption};
}

}  // namespace

// The strip starts at row 480 and is 42 high, so it ends one row below the 521-row client area and
// its last row never shows. The client area is 214 wide, one column more than the strip's 213.
ColumnGuideWindow::ColumnGuideWindow()
    : ExtentGuideWindow({.Left = 322, .Top = 16,  // not used: the window opens centred
                        .ClientWidth = 214, .ClientHeight = 521,
                        .Position = poDesktopCenter},
                       Axis::Horizontal, 213) {
  // Name         Kind          Parent, Left, Top, Width, Height, look and settings, event
  strip        = new TImage({.Name = "Image25", .Parent = this, .Left = 0, .Top = 480, .Width = 213, .Height = 42,
                             .Picture = ToBitmap(art::ColumnStripe())});
  // Seven of the controls below take this panel as Parent, so their Left and Top count from its
  // corner: a button at 2, 3 stands at 14, 488 in the window.
  toolbar      = new TPanel({.Name = "Panel1", .Parent = this, .Left = 12, .Top = 485, .Width = 133, .Height = 19,
                             .Color = clBtnFace, .BevelOuter = bvRaised});
  // AutoSize lets the label follow its caption, and MinWidth stops it from getting narrower than
  // 20. At that width it ends at column 87, which leaves 11 columns for a wider number before
  // stay_on_top at 99.
  extent_label = new TLabel({.Name = "Label1", .Parent = toolbar, .Left = 68, .Top = 3, .Width = 20, .Height = 14,
                             .Color = clYellow, .Transparent = false, .Font = kLabelFont,
                             .AutoSize = true, .MinWidth = 20, .Caption = "", .AccessibleName = "Width in pixels"});
  // NumGlyphs = 2 says that the bitmap holds two pictures side by side; with 1 both would be drawn
  // as a single wide one.
  nudge_left   = new TBitBtn({.Name = "BitBtn1", .Parent = toolbar, .Left = 2, .Top = 3, .Width = 15, .Height = 12,
                              .Glyph = ToBitmap(art::LeftArrowButton()), .NumGlyphs = 2,
                              .OnClick = Handler(&ColumnGuideWindow::NudgeLeftClick), .AccessibleName = kMoveLeftName});
  // Columns 15 and 16 belong to both arrows. This one is created later, so it shows and takes the
  // clicks there; swapping the two statements would reverse that.
  nudge_right  = new TBitBtn({.Name = "BitBtn2", .Parent = toolbar, .Left = 15, .Top = 3, .Width = 15, .Height = 13,
                              .Glyph = ToBitmap(art::RightArrowButton()), .NumGlyphs = 2,  // over nudge_left's end
                              .OnClick = Handler(&ColumnGuideWindow::NudgeRightClick),
                              .AccessibleName = kMoveRightName});
  nudge_up     = new TBitBtn({.Name = "BitBtn3", .Parent = toolbar, .Left = 32, .Top = 3, .Width = 15, .Height = 13,
                              .Glyph = ToBitmap(art::UpArrowButton()), .NumGlyphs = 2,
                              .OnClick = Handler(&ColumnGuideWindow::NudgeUpClick), .AccessibleName = kMoveUpName});
  nudge_down   = new TBitBtn({.Name = "BitBtn4", .Parent = toolbar, .Left = 49, .Top = 3, .Width = 15, .Height = 13,
                              .Glyph = ToBitmap(art::DownArrowButton()), .NumGlyphs = 2,
                              .OnClick = Handler(&ColumnGuideWindow::NudgeDownClick), .AccessibleName = kMoveDownName});
  stay_on_top  = new TBitBtn({.Name = "BitBtn6", .Parent = toolbar, .Left = 99, .Top = 3, .Width = 12, .Height = 13,
                              .Glyph = ToBitmap(art::StayOnTopButton()), .NumGlyphs = 2,
                              .OnClick = Handler(&ColumnGuideWindow::StayOnTopClick),
                              .AccessibleName = kStayOnTopName});
  close_button = new TBitBtn({.Name = "BitBtn7", .Parent = toolbar, .Left = 115, .Top = 3, .Width = 15, .Height = 13,
                              .Glyph = ToBitmap(art::CloseButton()), .NumGlyphs = 2,
                              .OnClick = Handler(&ColumnGuideWindow::CloseClick), .AccessibleName = kCloseName});
  // PageSize 0 lets Position reach Max itself, 1024. Both change steps are 1, so a click beside
  // the thumb moves the width by one pixel, just as an end arrow does.
  extent_bar   = new TScrollBar({.Name = "ScrollBar1", .Parent = this, .Left = 13, .Top = 508, .Width = 184,
                                 .Height = 9, .Kind = sbHorizontal, .Min = 213, .Max = 1024, .Position = 213,
                                 .PageSize = 0, .SmallChange = 1, .LargeChange = 1,
                                 .OnChange = Handler(&ColumnGuideWindow::ExtentBarChange), .AccessibleName = "Width"});
  // The csDropDown style also accepts typed text, so the change handler can meet text that is not
  // in Items, "col" being one such. DropDownCount 8 equals the number of items, so the list opens
  // without scrolling.
  division_box = new TComboBox({.Name = "ComboBox1", .Parent = this, .Left = 160, .Top = 483, .Width = 39, .Height = 22,
                                .Style = csDropDown, .Color = clWindow, .Font = kDropDownFont,
                                .Items = {"2", "3", "4", "5", "6", "7", "8", "9"}, .Text = "col",
                                .ItemHeight = 14, .DropDownCount = 8, .Sorted = false, .TabStop = true,
                                .OnChange = Handler(&ColumnGuideWindow::DivisionBoxChange),
                                .AccessibleName = "Columns"});
  // The chips are children of the window, not of the toolbar: they fill columns 148 to 156,
  // between the toolbar's end at 144 and the drop-down at 160.
  red_chip     = new TPanel({.Name = "Panel2", .Parent = this, .Left = 148, .Top = 485, .Width = 9, .Height = 9,
                             .Color = clRed, .BevelOuter = bvRaised,
                             .OnClick = Handler(&ColumnGuideWindow::RedChipClick), .AccessibleName = kRedChipName});
  blue_chip    = new TPanel({.Name = "Panel3", .Parent = this, .Left = 148, .Top = 495, .Width = 9, .Height = 9,
                             .Color = clBlue, .BevelOuter = bvRaised,
                             .OnClick = Handler(&ColumnGuideWindow::BlueChipClick), .AccessibleName = kBlueChipName});
  near_edge    = new TPanel(GuideLine(this, "Panel4", 0, ""));  // the near edge line
  // At the starting width P = 213 this is column 212, the last one of the strip.
  far_edge     = new TPanel(GuideLine(this, "Panel5", 212));    // the far edge line, at P - 1
  // Nine columns, the largest choice in division_box, need 9 - 1 = 8 lines between them, so a
  // longer list would need more dividers. While parked they cover the near edge line, being
  // created after it.
  dividers[0]  = new TPanel(GuideLine(this, "Panel6", 0));      // dividers 1 to 8, parked on the near edge line
  dividers[1]  = new TPanel(GuideLine(this, "Panel7", 0));
  dividers[2]  = new TPanel(GuideLine(this, "Panel8", 0));
  dividers[3]  = new TPanel(GuideLine(this, "Panel9", 0));
  dividers[4]  = new TPanel(GuideLine(this, "Panel10", 0));
  dividers[5]  = new TPanel(GuideLine(this, "Panel11", 0));
  dividers[6]  = new TPanel(GuideLine(this, "Panel12", 0));
  dividers[7]  = new TPanel(GuideLine(this, "Panel13", 0));

  // Set last, when all the controls exist, so that FormCreate can use them.
  OnCreate = Handler(&ColumnGuideWindow::FormCreate);
}
// clang-format on
